// A rectangle of bits, one per pixel: row 0 at the top, each row as 64-bit
// words with column 0 in the most significant bit of the first word (the
// layout of BinaryRaster::rowWords). Bits past the last column stay 0.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/binary_raster.h"

namespace vemo::inspect {

class BitGrid {
 public:
  BitGrid() = default;
  BitGrid(std::int64_t width, std::int64_t height);
  // The lit pixels of a raster.
  static BitGrid litPixels(const BinaryRaster& raster);

  std::int64_t width() const { return width_; }
  std::int64_t height() const { return height_; }
  std::size_t wordsPerRow() const { return words_; }

  bool test(std::int64_t x, std::int64_t y) const { return (row(y)[x / 64] >> (63 - x % 64)) & 1; }
  // Sets columns first to last (inclusive, within the grid) of row y.
  void setColumns(std::int64_t y, std::int64_t first, std::int64_t last);

  std::uint64_t* row(std::int64_t y) { return bits_.data() + static_cast<std::size_t>(y) * words_; }
  const std::uint64_t* row(std::int64_t y) const { return bits_.data() + static_cast<std::size_t>(y) * words_; }

  std::uint64_t count() const;
  // The bits set here and not in `other` (a grid of the same size).
  std::uint64_t countNotIn(const BitGrid& other) const;

 private:
  std::int64_t width_ = 0, height_ = 0;
  std::size_t words_ = 0;
  std::vector<std::uint64_t> bits_;
};

}  // namespace vemo::inspect
