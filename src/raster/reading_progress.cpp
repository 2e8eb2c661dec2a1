/*
 * Counts runs of lit pixels by their first pixel, and publishes the count with the number of rows
 * in place. Both figures share one atomic word, so a reader on another thread never sees one
 * without the other.
 */
#include "raster/reading_progress.h"

#include <algorithm>
#include <cstring>

#include "raster/bits.h"

namespace vemo {

std::uint64_t runsInRow(const std::uint8_t* row, std::uint32_t width) {
  const std::size_t bytes = (static_cast<std::size_t>(width) + 31) / 32 * 4;
  std::uint64_t runs = 0, before = 0;  // the last column of the word before, in the top bit
  std::size_t at = 0;
  for (; at + 8 <= bytes; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, row + at, 8);
    word = __builtin_bswap64(word);
    // A run starts at a lit bit whose left neighbour is unlit: 1011 gives 1010, two runs. For the
    // top bit the neighbour comes from `before`.
    if (const std::uint64_t starts = word & ~((word >> 1) | before)) runs += bitsSet(starts);
    before = word << 63;
  }
  if (at < bytes) {  // a row of an odd number of 32-bit words
    std::uint32_t half;
    std::memcpy(&half, row + at, 4);
    const std::uint64_t word = std::uint64_t{__builtin_bswap32(half)} << 32;
    runs += bitsSet(word & ~((word >> 1) | before));
  }
  return runs;
}

void ReadingProgress::begin() {
  runs_ = 0;
  told_.store(0, std::memory_order_relaxed);
  begun_.store(true, std::memory_order_relaxed);
}

void ReadingProgress::rowPlaced(const BinaryRaster& raster, std::uint32_t y) {
  if (y % kRowsPerSample == 0) runs_ += runsInRow(raster.line(y), raster.width());
  const std::uint32_t rows = y + 1;
  // A raster of 150 rows is told at 64, 128 and 150.
  if (rows % kRowsPerTelling != 0 && rows != raster.height()) return;
  // Held to 32 bits, or the count would spill into the rows.
  const std::uint64_t runs = std::min<std::uint64_t>(runs_, UINT32_MAX);
  told_.store(std::uint64_t{rows} << 32 | runs, std::memory_order_relaxed);
}

ReadingProgress::Figures ReadingProgress::figures() const {
  const std::uint64_t told = told_.load(std::memory_order_relaxed);
  return {static_cast<std::uint32_t>(told >> 32), static_cast<std::uint32_t>(told)};
}

}  // namespace vemo
