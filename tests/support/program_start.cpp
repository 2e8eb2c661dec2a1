/*
 * Draws `rows` copies of one row, has the plain-settings program written into memory and cuts the
 * fixed trailer, nine bytes with its line feeds, off the end.
 */
#include "support/program_start.h"

#include <vector>

#include "support/program_writing.h"
#include "support/rasters.h"
#include "support/string_program.h"
#include "support/transcript.h"

namespace vemo::testing {

std::string plainProgramStart(const std::string& drawnRow, std::size_t rows) {
  StringProgram program;
  writeMachineProgram(rasterOf(std::vector<std::string>(rows, drawnRow)), plainSettingsRecord(), program);
  std::string text = program.text();
  return text.substr(0, text.size() - std::string("M5\nM9\nM2\n").size());
}

}  // namespace vemo::testing
