// Reading the board picture and reducing it to one bit per pixel.
#pragma once

#include <string>

#include "picture/raster_reading.h"
#include "picture/raster_size.h"
#include "system/memory.h"

namespace vemo {

// Loads the image (format from its contents, else from its extension),
// reverses its rows so that row 0 is the top row as displayed and
// thresholds it at 127, as the image library does. PNG and BMP pictures
// are read row by row into the one-bit raster, with the same result and
// without the library. Refuses damaged files, and pictures that leave too
// little memory for `beside`. kLibraryMissing: the picture needs the
// library, which cannot be opened (imageLibraryFailure() says why). Prints
// nothing. `onSize` is told the size when the rows readers start on the
// rows (the library path does not tell it); `progress`, how far the rows
// of a picture read from the top are (PNG pictures that are not
// interlaced; the others do not begin it).
RasterReading readBinaryRaster(const std::string& imagePath, const MemoryBeside& beside = {},
                               const OnRasterSize& onSize = {}, ReadingProgress* progress = nullptr);

}  // namespace vemo
