/*
 * Prints the settings, the given options and the picture's size as console lines. The functions
 * only format what they are handed: runStages calls the first two before it goes on to load the
 * picture, and loadBinaryRaster calls the third once the picture has been read. They check no
 * values, so a setting that is refused later has already been shown.
 */
#include "convert/reports.h"

#include <cmath>

#include "convert/console.h"
#include "gcode/scan_geometry.h"
#include "numtext/numtext.h"

namespace vemo {

void printSettingsReport(const RunPaths& paths, const Settings& settings) {
  consoleLine("Source file is " + paths.imagePath);
  consoleLine("Destination file is " + paths.outputPath);
  consoleLine("DPI=" + consoleSingle(settings.dpi));
  consoleLine("Overscan=" + consoleSingle(settings.overscanMm) + "mm");
  consoleLine("X compensation = " + consoleSingle(settings.xCompensationMm) + "mm");
  consoleLine("Y compensation = " + consoleByte(settings.yCompensationLines) + " line");
  consoleLine("Laser mode is " + settings.laserModeCommand);
  consoleLine("Power command is " + settings.powerCommand);
  consoleLine("Speed command is " + settings.speedCommand);
}

void printOptionsReport(const Options& options) {
  // Both tables are indexed by the enumerator's value, so their texts must stand in the order of
  // the enumerators.
  static const char* const kDirections[] = {"one-way", "both"};
  static const char* const kMirrors[] = {"none", "x", "y"};
  // The lines come in the order of the OptionKey values, whatever the order in the options file.
  for (int i = 0; i < kOptionKeyCount; ++i) {
    const auto key = static_cast<OptionKey>(i);
    // An option that was not given prints nothing, so its default does not show up here.
    if (!options.isGiven(key)) continue;
    switch (key) {
      case OptionKey::kSweep:
        consoleLine(std::string("Sweep is ") + (options.sweep == Sweep::kFull ? "full" : "trimmed"));
        break;
      case OptionKey::kDirection:
        consoleLine(std::string("Direction is ") + kDirections[static_cast<int>(options.direction)]);
        break;
      case OptionKey::kReverseOffset:
        consoleLine("Reverse offset=" + consoleSingle(options.reverseOffsetMm) + "mm");
        break;
      case OptionKey::kSkipBlank:
        // The value is read without a test, which relies on a given skip blank always holding one.
        consoleLine("Skip blank=" + consoleSingle(*options.skipBlankMm) + "mm");
        break;
      case OptionKey::kMirror:
        consoleLine(std::string("Mirror is ") + kMirrors[static_cast<int>(options.mirror)]);
        break;
      case OptionKey::kNegative:
        consoleLine(std::string("Negative is ") + (options.negative ? "yes" : "no"));
        break;
      case OptionKey::kPasses:
        consoleLine("Passes= " + consoleUnsigned(static_cast<std::uint32_t>(options.passes)));
        break;
      case OptionKey::kUnits:
        consoleLine(std::string("Units are ") + (options.unitsMm ? "mm" : "none"));
        break;
      case OptionKey::kHeader:
        consoleLine(std::string("Header is ") + (options.header ? "yes" : "no"));
        break;
      case OptionKey::kDpi:
        consoleLine(std::string("DPI from ") + (options.dpiOfPicture ? "the picture" : "Vemo.cfg"));
        break;
    }
  }
}

void printImageReport(const BinaryRaster& raster, const Settings& settings) {
  consoleLine("Image is " + consoleUnsigned(raster.width()) + " * " + consoleUnsigned(raster.height()) + " pixels");
  float widthMm = reportedSizeMm(raster.width(), settings.dpi);
  float heightMm = reportedSizeMm(raster.height(), settings.dpi);
  consoleLine("Engraving area (without overscan) is" + consoleSingle(widthMm) + " *" + consoleSingle(heightMm) +
              " mm.");
  // Overscan is added on both sides of the width and not to the height: 5 mm around a picture 50
  // mm wide gives 60 mm. The sum is formed in long double and rounded to float once, at the end.
  float totalWidthMm = static_cast<float>(2 * static_cast<long double>(settings.overscanMm) + widthMm);
  consoleLine("Total scan area (with overscan) is" + consoleSingle(totalWidthMm) + " *" + consoleSingle(heightMm) +
              " mm.");
  consoleLine("Image loaded successfully");
}

}  // namespace vemo
