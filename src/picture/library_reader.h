// The picture read by the image library: loaded whole, its rows reversed
// and thresholded at 127 by the library's own calls. This is what defines
// the one-bit raster of every picture; readers of our own give the same.
#pragma once

#include <FreeImage.h>

#include "picture/picture_file.h"
#include "picture/raster_reading.h"
#include "system/memory.h"

namespace vemo {

// The library must be in use (useImageLibrary) and its noise kept off the
// console (QuietOutput). Damaged pictures (see PictureFile) and files that
// are not regular files are unreadable.
RasterReading readWithLibrary(PictureFile& file, FREE_IMAGE_FORMAT format, const MemoryBeside& beside);

}  // namespace vemo
