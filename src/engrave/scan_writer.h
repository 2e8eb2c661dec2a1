// The raster scan: the machine program that sweeps the picture row by row,
// bottom row first, switching the laser on over every run of lit pixels.
#pragma once

#include "driver/settings.h"
#include "engrave/binary_raster.h"
#include "engrave/output_file.h"

namespace vemo {

// Writes the whole program: header, one sweep per scanned row, trailer.
void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, ProgramBuffer& out);

}  // namespace vemo
