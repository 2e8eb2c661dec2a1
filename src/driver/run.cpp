#include "driver/run.h"

#include <cmath>
#include <new>
#include <string>

#include <sys/stat.h>

#include "driver/console.h"
#include "driver/paths.h"
#include "driver/settings.h"
#include "engrave/image_loader.h"
#include "engrave/output_file.h"
#include "engrave/scan_geometry.h"
#include "engrave/scan_writer.h"
#include "numtext/numtext.h"

namespace vemo {
namespace {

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

// Settings that would put infinite or not-a-number coordinates into the
// program stop the run before anything is loaded or written.
void refuseUnusableSettings(const Settings& settings) {
  if (!(settings.dpi > 0) || !std::isfinite(settings.dpi) || !std::isfinite(pixelPitchMm(settings.dpi)))
    failureStop("Invalid DPI in Vemo.cfg!");
  if (!std::isfinite(settings.overscanMm)) failureStop("Invalid overscan in Vemo.cfg!");
  if (!std::isfinite(settings.xCompensationMm)) failureStop("Invalid X compensation in Vemo.cfg!");
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

int runStages(int argc, const char* const* argv) {
  clearConsole();
  consoleLine("PCB raster to G-code converter");
  consoleLine("");
  const std::string argumentText = joinArguments(argc, argv);
  if (argumentText.empty()) failureStop("PCB filename missing!");

  const Settings settings = loadSettings();
  const RunPaths paths = formPaths(argumentText, settings);
  printSettingsReport(paths, settings);
  refuseUnusableSettings(settings);

  BinaryRaster raster = loadBinaryRaster(paths.imagePath, settings);

  consoleLine("Converting to G-code");
  // Creating the program would empty the picture it is made from.
  if (sameFile(paths.imagePath, paths.outputPath)) failureStop("Output file would overwrite the image!");
  {
    OutputFile program(paths.outputPath);
    writeMachineProgram(raster, settings, program);
    program.close();
  }
  consoleLine("Conversion done!");
  consoleLine("");
  raster.release();
  consoleLine("Press any key to exit");
  waitForKey();
  return 0;
}

}  // namespace

int runConverter(int argc, const char* const* argv) {
  installSignalHandlers();
  try {
    return runStages(argc, argv);
  } catch (const std::bad_alloc&) {
    // An open program file was removed on the way out: it is incomplete.
    runFailure(RuntimeError::kOutOfMemory, 0);
  }
}

}  // namespace vemo
