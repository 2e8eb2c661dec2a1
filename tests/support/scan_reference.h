// The machine program read straight from the rules, pixel by pixel through
// the library's pixel query, with every coordinate worked out where it is
// needed. Slow and plain: the yardstick for the converter's own writer.
#pragma once

#include <string>

#include "raster/binary_raster.h"
#include "settings/options.h"
#include "settings/settings.h"

namespace vemo::testing {

// The options too are read straight from their rules: the pixels mirrored
// and inverted by index, each row's runs then swept as the options say.
std::string referenceProgram(const BinaryRaster& raster, const Settings& settings, const Options& options = {});

}  // namespace vemo::testing
