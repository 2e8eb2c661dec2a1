/*
 * Counts the lit pixels on a raster's edge. The first and last rows are counted whole, and the
 * rows between add just their end columns, so no corner counts twice.
 */
#include "raster/raster_border.h"

#include <vector>

namespace vemo {
namespace {

bool litAt(const BinaryRaster& raster, std::uint32_t x, std::uint32_t y) {
  // The leftmost pixel is a byte's top bit: x = 10 is byte 1, mask 0x20.
  return (raster.line(y)[x >> 3] & (0x80u >> (x & 7))) != 0;
}

std::uint64_t litInRow(const BinaryRaster& raster, std::uint32_t y) {
  std::vector<std::uint64_t> words(raster.wordsPerRow());
  raster.rowWords(y, words.data());
  std::uint64_t lit = 0;
  for (std::uint64_t word : words) lit += static_cast<std::uint64_t>(__builtin_popcountll(word));
  return lit;
}

}  // namespace

BorderCount countBorder(const BinaryRaster& raster) {
  BorderCount count;
  if (raster.empty()) return count;
  const std::uint32_t width = raster.width(), height = raster.height();
  count.lit = litInRow(raster, 0);
  count.pixels = width;
  if (height > 1) {
    count.lit += litInRow(raster, height - 1);
    count.pixels += width;
  }
  // The rows between: their first and last column.
  for (std::uint32_t y = 1; y + 1 < height; ++y) {
    // With one column both ends are the same pixel, counted once.
    count.lit += litAt(raster, 0, y) + (width > 1 && litAt(raster, width - 1, y));
    count.pixels += width > 1 ? 2 : 1;
  }
  return count;
}

}  // namespace vemo
