// The board as the options want it burned: mirrored (a bottom layer, toner
// transfer), or its negative (a resist that needs it).
#pragma once

#include "raster/binary_raster.h"
#include "settings/options.h"

namespace vemo {

void prepareRaster(BinaryRaster& raster, const Options& options);

}  // namespace vemo
