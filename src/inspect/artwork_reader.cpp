#include "inspect/artwork_reader.h"

#include "picture/image_library.h"
#include "picture/image_reader.h"

namespace vemo::inspect {

BinaryRaster readArtwork(const std::string& path) {
  // The check keeps three bit grids of the artwork's size and draws their
  // difference at a byte a pixel.
  MemoryBeside check;
  check.perPixel = 3.0L / 8 + 1;
  RasterReading reading = readBinaryRaster(path, check);
  switch (reading.outcome) {
    case RasterReading::kFormatUnknown:
      throw UnreadableArtwork("cannot read the image " + path + ": format unknown");
    case RasterReading::kUnreadable:
      throw UnreadableArtwork("cannot read the image " + path + ": the image library cannot load it");
    case RasterReading::kLibraryMissing:
      throw UnreadableArtwork("cannot read the image " + path + ": " + imageLibraryFailure());
    case RasterReading::kRead:
      break;
  }
  return std::move(reading.raster);
}

}  // namespace vemo::inspect
