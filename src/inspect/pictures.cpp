/*
 * Draws the two pictures by marking stretches of pixels with a kind. The preview goes over the
 * recorded sweeps twice, first to find the columns and rows they reach and then to mark them in a
 * picture of that size. The difference compares three bit grids a word at a time and marks each
 * run of equal kind in one call.
 */
#include "inspect/pictures.h"

#include <algorithm>
#include <bit>

namespace vemo::inspect {

std::optional<CategoryPicture> drawPreview(const BurnRecord& record, const GridReading& reading) {
  const std::vector<Sweep>& sweeps = record.sweeps();
  if (sweeps.empty()) return std::nullopt;
  // The columns a sweep passes, as if swept left to right.
  auto sweptColumns = [&reading](const Sweep& sweep) {
    return ColumnSpan{reading.column(reading.unshifted(sweep.minXMm, sweep.reversed)),
                      reading.column(reading.unshifted(sweep.maxXMm, sweep.reversed))};
  };
  auto burned = [&](const Sweep& sweep, std::size_t i) {
    return reading.burnedColumns(record.burns()[i].fromXMm, record.burns()[i].toXMm, sweep.reversed);
  };
  std::int64_t firstColumn = sweptColumns(sweeps.front()).first, lastColumn = firstColumn;
  std::int64_t lowRow = reading.row(sweeps.front().yMm), highRow = lowRow;
  auto reach = [&](ColumnSpan span) {
    firstColumn = std::min(firstColumn, span.first);
    lastColumn = std::max(lastColumn, span.last);
  };
  for (const Sweep& sweep : sweeps) {
    reach(sweptColumns(sweep));
    // Burns count towards the extent as well, so that the marks made below lie within the picture.
    for (std::size_t i = sweep.firstBurn; i < sweep.endBurn; ++i) reach(burned(sweep, i));
    std::int64_t row = reading.row(sweep.yMm);
    lowRow = std::min(lowRow, row);
    highRow = std::max(highRow, row);
  }
  CategoryPicture picture(lastColumn - firstColumn + 1, highRow - lowRow + 1);
  for (const Sweep& sweep : sweeps) {
    std::int64_t y = highRow - reading.row(sweep.yMm);
    const ColumnSpan swept = sweptColumns(sweep);
    // The order matters: the whole sweep first, then the margins over it, and the burns last.
    picture.mark(y, swept.first - firstColumn, swept.last - firstColumn, kSwept);
    if (reading.width > 0) {
      // The artwork has columns 0 to width - 1. With a width of 100, a sweep over columns -10 to
      // 109 has its margins at -10 to -1 and 100 to 109.
      picture.mark(y, swept.first - firstColumn, std::min<std::int64_t>(swept.last, -1) - firstColumn, kMarginSwept);
      picture.mark(y, std::max(swept.first, reading.width) - firstColumn, swept.last - firstColumn, kMarginSwept);
    }
    for (std::size_t i = sweep.firstBurn; i < sweep.endBurn; ++i) {
      ColumnSpan span = burned(sweep, i);
      picture.mark(y, span.first - firstColumn, span.last - firstColumn, kBurned);
    }
  }
  return picture;
}

// The size comes from `lit`, and the other two grids are read at the same rows and words, so they
// must be no smaller.
CategoryPicture drawDifference(const BitGrid& lit, const BitGrid& expected, const BitGrid& burned) {
  CategoryPicture picture(lit.width(), lit.height());
  for (std::int64_t y = 0; y < lit.height(); ++y) {
    const std::uint64_t *l = lit.row(y), *e = expected.row(y), *b = burned.row(y);
    for (std::size_t word = 0; word < lit.wordsPerRow(); ++word) {
      // The place in this array is the DifferenceKind. The masks share no bit, so a pixel gets one
      // kind at most, and kDark at 0 is left out of the loop.
      std::uint64_t kinds[] = {0, l[word] & ~e[word] & ~b[word], b[word] & e[word], e[word] & ~b[word],
                               b[word] & ~e[word]};
      for (std::uint8_t kind = 1; kind < std::size(kinds); ++kind) {
        // Each stretch of set bits, from the most significant end.
        for (std::uint64_t bits = kinds[kind]; bits != 0;) {
          int first = std::countl_zero(bits);
          int length = std::countl_one(bits << first);
          // Keeps only the bits behind the run: for 00111011... first is 2 and length 3, so the
          // top five bits go. A run that ends the word is handled apart, because shifting by 64 is
          // undefined.
          bits &= length + first == 64 ? 0 : ~std::uint64_t{0} >> (first + length);
          std::int64_t x = static_cast<std::int64_t>(word) * 64 + first;
          picture.mark(y, x, x + length - 1, kind);
        }
      }
    }
  }
  return picture;
}

}  // namespace vemo::inspect
