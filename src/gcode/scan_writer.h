// The raster scan: the machine program that sweeps the picture row by row,
// bottom row first, switching the laser on over every run of lit pixels.
#pragma once

#include <string_view>

#include "gcode/row_bands.h"
#include "gcode/writing_ahead.h"
#include "raster/binary_raster.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "system/program_buffer.h"

namespace vemo {

// Writes the whole program: header, one sweep per scanned row (as the
// options sweep them, in as many passes as they ask), trailer, with the
// column texts of `tables`, which may have been started while the picture
// was read. Stops at the next row once `out` has failed. Mirror and
// negative are the raster's. Large pictures are made in bands on worker
// threads, with the same bytes.
// `head`: the lines written right after G90 (see programHead).
void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, const Options& options,
                         WritingAhead& tables, ProgramBuffer& out, std::string_view head = {});
// The same banded as asked.
void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, const Options& options,
                         const Banding& banding, WritingAhead& tables, ProgramBuffer& out, std::string_view head = {});

}  // namespace vemo
