/*
 * Turns recorded burns into a grid of pixels and counts how that grid differs from the expected
 * one. replayBurns() yields both the grid and the number of places beyond it, and compareBurns()
 * needs the two together.
 */
#include "inspect/artwork_check.h"

#include <algorithm>

namespace vemo::inspect {

BitGrid replayBurns(const BurnRecord& record, const GridReading& reading, std::int64_t height, std::uint64_t& outside) {
  const std::int64_t width = reading.width;
  BitGrid burned(width, height);
  outside = 0;
  for (const Sweep& sweep : record.sweeps()) {
    // Rows are read from the bottom up, the grid from the top down: with height 3, row 0 lands on
    // y 2.
    std::int64_t y = height - 1 - reading.row(sweep.yMm);
    for (std::size_t i = sweep.firstBurn; i < sweep.endBurn; ++i) {
      const Burn& burn = record.burns()[i];
      ColumnSpan span = reading.burnedColumns(burn.fromXMm, burn.toXMm, sweep.reversed);
      std::uint64_t places = static_cast<std::uint64_t>(span.last - span.first) + 1;
      std::int64_t first = std::max<std::int64_t>(span.first, 0), last = std::min(span.last, width - 1);
      if (y < 0 || y >= height || first > last) {
        outside += places;
        continue;
      }
      // Width 8 and a span from 7 to 19: 13 places, 1 inside, 12 outside.
      outside += places - static_cast<std::uint64_t>(last - first + 1);
      burned.setColumns(y, first, last);
    }
  }
  return burned;
}

CheckCounts compareBurns(const BitGrid& expected, const BitGrid& burned, std::uint64_t outside) {
  CheckCounts counts;
  counts.toBurn = expected.count();
  counts.burned = burned.count();
  counts.outside = outside;
  counts.extra = burned.countNotIn(expected) + outside;
  counts.missing = expected.countNotIn(burned);
  return counts;
}

}  // namespace vemo::inspect
