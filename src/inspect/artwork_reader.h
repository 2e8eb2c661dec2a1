// The artwork as the converter sees it: read through the same picture
// readers, so that the check judges the very pixels the program was made
// from, and what to say when it cannot be read.
#pragma once

#include <string>

#include "picture/raster_reading.h"
#include "system/memory.h"

namespace vemo::inspect {

// What the check needs in memory beside the raster: three bit grids of the
// artwork's size, and its difference drawn at a byte a pixel.
MemoryBeside checkMemory();

// Why the artwork at `path` could not be read, as vemo-inspect says it.
std::string unreadableArtwork(const std::string& path, const RasterReading& reading);

}  // namespace vemo::inspect
