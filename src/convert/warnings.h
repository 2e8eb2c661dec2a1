// Settings and pictures that look like a mistake, though a program can be
// made from them exactly as they say: a line of text each, naming where the
// value stands, the text found and what it was taken as. The run goes on.
#pragma once

#include <string>
#include <vector>

#include "picture/recorded_resolution.h"
#include "raster/binary_raster.h"
#include "settings/options.h"
#include "settings/settings.h"

namespace vemo {

// The laser mode, power and speed texts not of their usual shape; number
// lines with more after the number than blanks; a Y compensation other than
// 0, 1 or 2; values missing at the end of the file.
std::vector<std::string> settingsWarnings(const SettingsFile& file);

// A recorded resolution more than 1 % off Vemo.cfg's (72 and 96 dpi, which
// many programs record when nothing was set, left alone); a border lit on
// more than 90 % of its pixels once mirror and negative are applied (in a
// picture of at least 16 pixels each way).
std::vector<std::string> pictureWarnings(const std::string& imagePath, const BinaryRaster& prepared,
                                         const std::optional<RecordedResolution>& recorded, const SettingsFile& file,
                                         const Options& options);

}  // namespace vemo
