/*
 * Gives the artwork check its memory estimate and the wording for a failed read.
 */
#include "inspect/artwork_reader.h"

#include "picture/image_library.h"

namespace vemo::inspect {

MemoryBeside checkMemory() {
  MemoryBeside check;
  // A bit a pixel for each grid is 3/8 byte; with the drawing's byte, 1.375 bytes a pixel.
  check.perPixel = 3.0L / 8 + 1;
  return check;
}

std::string unreadableArtwork(const std::string& path, const RasterReading& reading) {
  switch (reading.outcome) {
    case RasterReading::kFormatUnknown:
      return "cannot read the image " + path + ": format unknown";
    case RasterReading::kLibraryMissing:
      return "cannot read the image " + path + ": " + imageLibraryFailure();
    case RasterReading::kUnreadable:
    case RasterReading::kRead:
      break;
  }
  return "cannot read the image " + path + ": the image library cannot load it";
}

}  // namespace vemo::inspect
