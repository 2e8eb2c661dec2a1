/*
 * Packs text rows into one-bit pixels, the highest bit of a byte leftmost, and reads them back the
 * same way. Column x sits in byte x / 8 under the mask 0x80 >> x % 8, so column 10 is mask 0x20 of
 * byte 1. Comparing two rasters goes by whole rows of bytes, while the other queries look at
 * single pixels.
 */
#include "support/rasters.h"

#include <cstring>
#include <optional>
#include <stdexcept>

namespace vemo::testing {

BinaryRaster rasterOf(const std::vector<std::string>& rows) {
  const auto height = static_cast<std::uint32_t>(rows.size());
  const auto width = rows.empty() ? 0u : static_cast<std::uint32_t>(rows.front().size());
  std::optional<BinaryRaster> raster = BinaryRaster::blank(width, height);
  if (!raster) throw std::runtime_error("cannot allocate a raster");
  for (std::uint32_t y = 0; y < height; ++y) {
    // A shorter row would be read past its end, and the tail of a longer one dropped.
    if (rows[y].size() != width) throw std::invalid_argument("rows of unequal width");
    for (std::uint32_t x = 0; x < width; ++x)
      if (rows[y][x] == '1') raster->line(y)[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
  }
  return std::move(*raster);
}

int pixelOf(const BinaryRaster& raster, std::uint32_t x, std::uint32_t y) {
  return (raster.line(y)[x / 8] >> (7 - x % 8)) & 1;
}

std::string rasterDifference(const BinaryRaster& rows, const BinaryRaster& library) {
  if (rows.width() != library.width() || rows.height() != library.height())
    return "rows reader " + std::to_string(rows.width()) + " x " + std::to_string(rows.height()) + ", library " +
           std::to_string(library.width()) + " x " + std::to_string(library.height());
  // memcmp below runs over `pitch` bytes of both rows, so the pitches must agree first.
  if (rows.pitch() != library.pitch()) return "the rows are laid out at another pitch";
  for (std::uint32_t y = 0; y < rows.height(); ++y) {
    const std::uint8_t *a = rows.line(y), *b = library.line(y);
    if (std::memcmp(a, b, rows.pitch()) == 0) continue;
    // Goes past the width: with 10 columns and a pitch of 4, bits 10 to 31 are padding.
    for (std::uint32_t x = 0; x < rows.pitch() * 8; ++x) {
      const int bitA = (a[x / 8] >> (7 - x % 8)) & 1, bitB = (b[x / 8] >> (7 - x % 8)) & 1;
      if (bitA == bitB) continue;
      return (x < rows.width() ? "pixel " : "padding bit ") + std::to_string(x) + " of row " + std::to_string(y) +
             ": rows reader " + std::to_string(bitA) + ", library " + std::to_string(bitB);
    }
  }
  return "";
}

std::string oneKindOnly(const BinaryRaster& raster) {
  std::uint64_t lit = 0;
  for (std::uint32_t y = 0; y < raster.height(); ++y)
    for (std::uint32_t x = 0; x < raster.width(); ++x) lit += (raster.line(y)[x / 8] >> (7 - x % 8)) & 1;
  // A raster without pixels ends here too, as all dark.
  if (lit == 0) return "all dark";
  // The product needs 64 bits: 65536 x 65536 would wrap to 0 in 32.
  return lit == std::uint64_t{raster.width()} * raster.height() ? "all lit" : "";
}

}  // namespace vemo::testing
