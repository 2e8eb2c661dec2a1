// The console texts that whole runs are expected to show.
#pragma once

#include <string>
#include <vector>

#include "settings/settings.h"

namespace vemo::testing {

// Console lines: each text followed by CR LF.
std::string consoleLines(const std::vector<std::string>& texts);

// Vemo.cfg lines of plain settings with the folders given: 254 dpi (a pixel
// is 0.1 mm), 1 mm overscan, no compensation, commands M4, S1 and F1.
std::vector<std::string> plainSettings(const std::string& source = "", const std::string& destination = "");
// The record those lines give (the folders empty).
Settings plainSettingsRecord();

// The console of a run with plainSettings up to the image stage: banner,
// settings file and settings report.
std::string plainRunUpToImage(const std::string& imagePath, const std::string& outputPath);

// The image report's size lines: "Image is " + pixels + " pixels" and the two
// areas, each millimetre text with its sign position.
std::string imageSizes(const std::string& pixels, const std::string& mm, const std::string& totalMm);

}  // namespace vemo::testing
