// The raster scan: the machine program that sweeps the picture row by row,
// bottom row first, switching the laser on over every run of lit pixels.
#pragma once

#include "engrave/binary_raster.h"
#include "engrave/image_reader.h"
#include "engrave/program_buffer.h"
#include "settings/settings.h"

namespace vemo {

// What writing the program needs in memory beside the raster: the scan's
// records of every column, and the command texts with the program buffer
// (a few times the longest text).
MemoryBeside writerMemory(const Settings& settings);

// Writes the whole program: header, one sweep per scanned row, trailer.
// Stops at the next row once `out` has failed.
void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, ProgramBuffer& out);

}  // namespace vemo
