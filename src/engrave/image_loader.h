// Loading the board picture and reducing it to one bit per pixel.
#pragma once

#include <string>

#include "driver/settings.h"
#include "engrave/binary_raster.h"

namespace vemo {

// Sets up the image library once and keeps its messages off the console.
void useImageLibrary();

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

// readBinaryRaster with the image report; stops the run with "Image format
// unknown" or "Failed to read in the image" when it cannot.
BinaryRaster loadBinaryRaster(const std::string& imagePath, const Settings& settings);

// A new one-bit copy of a loaded picture, thresholded at 127 (pictures the
// threshold does not take go through the library's standard conversions
// first); nothing when the library cannot reduce it.
FIBITMAP* thresholdedPicture(FIBITMAP* image);

// The reported size in millimetres: hundredths rounded half up, worked out
// in extended precision from the pixel count and the resolution.
float reportedSizeMm(std::uint32_t pixels, float dpi);

}  // namespace vemo
