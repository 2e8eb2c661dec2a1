// The console reports of a run: the settings it read and the size of the
// picture it loaded.
#pragma once

#include <cstdint>

#include "convert/paths.h"
#include "raster/binary_raster.h"
#include "settings/options.h"
#include "settings/settings.h"

namespace vemo {

// The nine lines from "Source file is" to "Speed command is".
void printSettingsReport(const RunPaths& paths, const Settings& settings);

// The options that VemoOptions.cfg sets, a line each, in the style of the
// settings report.
void printOptionsReport(const Options& options);

// The picture's size in pixels and in millimetres, with and without the
// overscan, and "Image loaded successfully".
void printImageReport(const BinaryRaster& raster, const Settings& settings);

}  // namespace vemo
