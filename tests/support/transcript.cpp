/*
 * Builds the settings and console texts that tests compare whole runs with. The same plain
 * settings appear here in three forms, as configuration lines, as a record and as the console's
 * report, so a value changed in one must be changed in the others.
 */
#include "support/transcript.h"

namespace vemo::testing {

std::string consoleLines(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += text + "\r\n";
  return out;
}

std::vector<std::string> plainSettings(const std::string& source, const std::string& destination) {
  return {source, destination, "254", "1", "0", "0", "M4", "S1", "F1"};
}

Settings plainSettingsRecord() {
  Settings s;
  s.dpi = 254;
  s.overscanMm = 1;
  s.laserModeCommand = "M4";
  s.powerCommand = "S1";
  s.speedCommand = "F1";
  return s;
}

std::string plainRunUpToImage(const std::string& imagePath, const std::string& outputPath) {
  return consoleLines({"PCB raster to G-code converter", "", "Reading parameters file Vemo.cfg",
                       "Source file is " + imagePath, "Destination file is " + outputPath, "DPI= 254", "Overscan= 1mm",
                       "X compensation =  0mm", "Y compensation =  0 line", "Laser mode is M4", "Power command is S1",
                       "Speed command is F1"});
}

// No space follows "is" in the area lines, so the caller's text brings it: " 0.3 * 0.1" gives "is
// 0.3 * 0.1 mm."
std::string imageSizes(const std::string& pixels, const std::string& mm, const std::string& totalMm) {
  return consoleLines({"Image is " + pixels + " pixels", "Engraving area (without overscan) is" + mm + " mm.",
                       "Total scan area (with overscan) is" + totalMm + " mm."});
}

}  // namespace vemo::testing
