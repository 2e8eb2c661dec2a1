#include "gcode/row_runs.h"

namespace vemo {

RowRuns::RowRuns(const BinaryRaster& raster, std::int8_t yCompensation)
    : raster_(raster),
      width_(raster.width()),
      wordCount_(raster.wordsPerRow()),
      yCompensation_(yCompensation),
      bits_(wordCount_),
      changes_(std::size_t{width_} + 1) {}

void RowRuns::load(std::int64_t y) {
  const auto row = static_cast<std::uint32_t>(y);
  if (yCompensation_ == 2)
    raster_.litInAll({row, row - 1, row + 1}, bits_.data());
  else if (yCompensation_ == 1)
    raster_.litInAll({row, row - 1}, bits_.data());
  else
    raster_.litInAll({row}, bits_.data());
  // The next row reads one scan line that this one has not: the one above
  // its own row above, or above this row when there is no compensation.
  raster_.prefetchRow(row - (yCompensation_ >= 1 ? 2 : 1));
}

// Changes come in pairs: a run's first lit column and the dark one after
// its last. A run without a dark column after it inside the row is still
// open at the row's end. The column before the first counts as dark, and
// the padding after the last is dark.
RowRuns::Found RowRuns::find() {
  std::uint32_t* out = changes_.data();
  std::uint64_t before = 0;  // the last column of the word before, in the top bit
  for (std::size_t i = 0; i < wordCount_; ++i) {
    const std::uint64_t bits = bits_[i];
    // Column 0 of a word is its top bit: a change is a column that differs
    // from the one before it, taken from the top down.
    std::uint64_t changed = bits ^ ((bits >> 1) | before);
    before = bits << 63;
    const auto base = static_cast<std::uint32_t>(i * 64);
    while (changed != 0) {
      const int column = __builtin_clzll(changed);
      *out++ = base + static_cast<std::uint32_t>(column);
      changed &= ~(std::uint64_t{1} << 63 >> column);
    }
  }
  const auto changeCount = static_cast<std::size_t>(out - changes_.data());
  std::size_t pairs = changeCount / 2;
  const bool openAtRowEnd = changeCount % 2 != 0 || (pairs > 0 && changes_[2 * pairs - 1] == width_);
  if (changeCount % 2 == 0 && openAtRowEnd) --pairs;
  return {changes_.data(), pairs, openAtRowEnd};
}

}  // namespace vemo
