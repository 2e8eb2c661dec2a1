/*
 * Keeps a picture as one bit a pixel in 64-bit words, so that filling a run and counting
 * differences work on whole words. Column 0 is the highest bit of a row's first word, and each row
 * starts on a new word.
 */
#include "inspect/bit_grid.h"

#include <bit>

namespace vemo::inspect {

BitGrid::BitGrid(std::int64_t width, std::int64_t height)
    : width_(width),
      height_(height),
      words_(static_cast<std::size_t>((width + 63) / 64)),
      bits_(words_ * static_cast<std::size_t>(height)) {}

BitGrid BitGrid::litPixels(const BinaryRaster& raster) {
  BitGrid grid(raster.width(), raster.height());
  for (std::int64_t y = 0; y < grid.height_; ++y) raster.rowWords(static_cast<std::uint32_t>(y), grid.row(y));
  return grid;
}

void BitGrid::setColumns(std::int64_t y, std::int64_t first, std::int64_t last) {
  std::uint64_t* words = row(y);
  for (std::int64_t word = first / 64; word <= last / 64; ++word) {
    // Columns 3 to 5: shifting right by 3 clears columns 0 to 2, shifting left by 58 clears 6 to
    // 63, leaving three bits.
    std::uint64_t mask = ~std::uint64_t{0};
    if (word == first / 64) mask &= ~std::uint64_t{0} >> (first % 64);
    if (word == last / 64) mask &= ~std::uint64_t{0} << (63 - last % 64);
    words[word] |= mask;
  }
}

std::uint64_t BitGrid::count() const {
  std::uint64_t total = 0;
  for (std::uint64_t word : bits_) total += static_cast<std::uint64_t>(std::popcount(word));
  return total;
}

// Both grids must have the same size, as words are paired by index.
std::uint64_t BitGrid::countNotIn(const BitGrid& other) const {
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < bits_.size(); ++i)
    total += static_cast<std::uint64_t>(std::popcount(bits_[i] & ~other.bits_[i]));
  return total;
}

}  // namespace vemo::inspect
