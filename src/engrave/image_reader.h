// Reading the board picture and reducing it to one bit per pixel.
#pragma once

#include <string>

#include "engrave/binary_raster.h"

namespace vemo {

struct RasterReading {
  enum Outcome { kRead, kFormatUnknown, kUnreadable };
  BinaryRaster raster;
  Outcome outcome;
};

// Loads the image (format from its contents, else from its extension),
// reverses its rows so that row 0 is the top row as displayed and
// thresholds it at 127; the loaded picture is released before it returns.
// Refuses files cut short and pictures too large for memory. Prints nothing.
RasterReading readBinaryRaster(const std::string& imagePath);

}  // namespace vemo
