#include "support/program_start.h"

#include <vector>

#include "engrave/scan_writer.h"
#include "support/rasters.h"
#include "support/string_program.h"

namespace vemo::testing {

std::string plainProgramStart(const std::string& drawnRow, std::size_t rows) {
  Settings settings;
  settings.dpi = 254;
  settings.overscanMm = 1;
  settings.laserModeCommand = "M4";
  settings.powerCommand = "S1";
  settings.speedCommand = "F1";
  StringProgram program;
  writeMachineProgram(rasterOf(std::vector<std::string>(rows, drawnRow)), settings, program);
  std::string text = program.text();
  return text.substr(0, text.size() - std::string("M5\nM9\nM2\n").size());
}

}  // namespace vemo::testing
