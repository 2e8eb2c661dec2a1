/*
 * Each call that takes options builds a WritingAhead from the same settings and options that it
 * passes on, so these helpers keep no state between programs. The call without options goes
 * through the first one with a default Options.
 */
#include "support/program_writing.h"

#include "gcode/scan_writer.h"
#include "gcode/writing_ahead.h"

namespace vemo::testing {

void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, const Options& options,
                         ProgramBuffer& out) {
  WritingAhead tables(settings, options);
  vemo::writeMachineProgram(raster, settings, options, tables, out);
}

void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, const Options& options,
                         const Banding& banding, ProgramBuffer& out) {
  WritingAhead tables(settings, options);
  vemo::writeMachineProgram(raster, settings, options, banding, tables, out);
}

void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, ProgramBuffer& out) {
  writeMachineProgram(raster, settings, Options{}, out);
}

}  // namespace vemo::testing
