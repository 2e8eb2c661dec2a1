#include "support/rasters.h"

#include <FreeImage.h>

#include <stdexcept>

namespace vemo::testing {

BinaryRaster rasterOf(const std::vector<std::string>& rows) {
  unsigned height = static_cast<unsigned>(rows.size());
  unsigned width = rows.empty() ? 0 : static_cast<unsigned>(rows.front().size());
  FIBITMAP* bitmap = FreeImage_Allocate(static_cast<int>(width), static_cast<int>(height), 1);
  if (!bitmap) throw std::runtime_error("cannot allocate a raster");
  for (unsigned y = 0; y < height; ++y) {
    if (rows[y].size() != width) throw std::invalid_argument("rows of unequal width");
    for (unsigned x = 0; x < width; ++x) {
      BYTE bit = rows[y][x] == '1' ? 1 : 0;
      FreeImage_SetPixelIndex(bitmap, x, y, &bit);
    }
  }
  return BinaryRaster(bitmap);
}

}  // namespace vemo::testing
