/*
 * Computes two sizes from the header's fields alone, with no state kept: the exact inflated size,
 * summed over rows or Adam7 passes, and a cap on a chunk's length, clamped at the end.
 */
#include "picture/png_image_data.h"

#include <algorithm>

namespace vemo {
namespace {

constexpr std::uint64_t kLargestChunk = 0x7fffffff;

std::uint64_t rowBytes(std::uint64_t pixels, unsigned pixelBits) { return (pixels * pixelBits + 7) / 8; }

}  // namespace

PngImageData pngImageData(std::uint32_t width, std::uint32_t height, unsigned bitDepth, unsigned channels,
                          bool interlaced) {
  const unsigned pixelBits = bitDepth * channels;
  std::uint64_t bytes = 0;
  if (!interlaced) {
    bytes = std::uint64_t{height} * (rowBytes(width, pixelBits) + 1);
  } else {
    // Adam7: each pass's first column and row, and its steps.
    constexpr unsigned kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                      {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    for (const auto& [x0, y0, dx, dy] : kPass) {
      // Rounds up; adding dx - 1 before taking x0 away keeps the unsigned value from wrapping. For
      // x0 = 4, dx = 8, width 4 gives 7 / 8 = 0 columns and width 5 gives 8 / 8 = 1.
      const std::uint64_t columns = (std::uint64_t{width} + dx - 1 - x0) / dx;
      const std::uint64_t rows = (std::uint64_t{height} + dy - 1 - y0) / dy;
      if (columns && rows) bytes += rows * (rowBytes(columns, pixelBits) + 1);
    }
  }
  // libpng's bound, as it computes it.
  std::uint64_t rowFactor = std::uint64_t{width} * channels * (bitDepth > 8 ? 2 : 1) + 1 + (interlaced ? 6 : 0);
  // The division finds a product past 32 bits without forming it; rowFactor is at least 1.
  std::uint64_t longest = height > 0xffffffffu / rowFactor ? kLargestChunk : height * rowFactor;
  rowFactor = std::min<std::uint64_t>(rowFactor, 32566);
  longest += 6 + 5 * (longest / rowFactor + 1);
  return {bytes, std::min(longest, kLargestChunk)};
}

}  // namespace vemo
