// The artwork as the converter sees it: loaded and thresholded with the
// same library calls, so that the check judges the very pixels the program
// was made from.
#pragma once

#include <stdexcept>
#include <string>

#include "raster/binary_raster.h"

namespace vemo::inspect {

class UnreadableArtwork : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The one-bit raster of the image, read exactly as the converter reads it
// (damaged and oversized pictures refused too); throws UnreadableArtwork.
BinaryRaster readArtwork(const std::string& path);

}  // namespace vemo::inspect
