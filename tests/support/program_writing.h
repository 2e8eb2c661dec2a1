// The converter's program writer called the short ways the tests call it:
// without column texts made ahead, with or without options and banding.
#pragma once

#include "gcode/row_bands.h"
#include "raster/binary_raster.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "system/program_buffer.h"

namespace vemo::testing {

void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, const Options& options,
                         ProgramBuffer& out);
void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, const Options& options,
                         const Banding& banding, ProgramBuffer& out);
// Without options: the program as it has always been.
void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, ProgramBuffer& out);

}  // namespace vemo::testing
