// The outermost rows and columns of a raster: a board's background, which
// a picture of copper drawn dark on light has lit all round.
#pragma once

#include <cstdint>

#include "raster/binary_raster.h"

namespace vemo {

struct BorderCount {
  std::uint64_t lit = 0;
  std::uint64_t pixels = 0;  // each border pixel once, corners too
};

BorderCount countBorder(const BinaryRaster& raster);

}  // namespace vemo
