// The raster scan: the machine program that sweeps the picture row by row,
// bottom row first, switching the laser on over every run of lit pixels.
#pragma once

#include "engrave/binary_raster.h"
#include "engrave/column_tables.h"
#include "engrave/memory.h"
#include "engrave/program_buffer.h"
#include "engrave/row_bands.h"
#include "settings/options.h"
#include "settings/settings.h"

namespace vemo {

// What writing the program needs in memory beside the raster: the scan's
// records of every column, and the command texts with the program buffer
// (a few times the longest text).
MemoryBeside writerMemory(const Settings& settings, const Options& options = {});

// The board as the options want it burned: mirrored, or its negative.
void prepareRaster(BinaryRaster& raster, const Options& options);

// Writes the whole program: header, one sweep per scanned row (as the
// options sweep them, in as many passes as they ask), trailer. Stops at the
// next row once `out` has failed. Mirror and negative are the raster's.
// Large pictures are made in bands on worker threads, with the same bytes.
void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, const Options& options,
                         ProgramBuffer& out);
// The same with the column tables of `tables`, which may have been started
// while the picture was read.
void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, const Options& options,
                         ColumnTablesAhead& tables, ProgramBuffer& out);
// The same banded as asked.
void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, const Options& options,
                         const Banding& banding, ProgramBuffer& out);
void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, const Options& options,
                         const Banding& banding, ColumnTablesAhead& tables, ProgramBuffer& out);
// The same without options: the program as it has always been.
void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, ProgramBuffer& out);

}  // namespace vemo
