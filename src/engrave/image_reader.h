// Reading the board picture and reducing it to one bit per pixel.
#pragma once

#include <string>

#include "engrave/binary_raster.h"

namespace vemo {

// What the rest of a run needs in memory beside the picture, its working
// copies and its one-bit raster: so much a column, so much a pixel, and so
// much in all.
struct MemoryBeside {
  long double perColumn = 0;
  long double perPixel = 0;
  long double fixed = 0;
};

struct RasterReading {
  enum Outcome { kRead, kFormatUnknown, kUnreadable };
  BinaryRaster raster;
  Outcome outcome;
};

// Loads the image (format from its contents, else from its extension),
// reverses its rows so that row 0 is the top row as displayed and
// thresholds it at 127; the loaded picture is released before it returns.
// Refuses files cut short, and pictures that leave too little memory for
// `beside`. Prints nothing.
RasterReading readBinaryRaster(const std::string& imagePath, const MemoryBeside& beside = {});

}  // namespace vemo
