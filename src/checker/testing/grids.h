// Bit grids drawn as text, for the tests: one string per row, top row first,
// '1' for a set bit.
#pragma once

#include <string>
#include <vector>

#include "engrave/binary_raster.h"
#include "checker/bit_grid.h"

namespace vemo::inspect::testing {

inline BitGrid gridOf(const std::vector<std::string>& rows) { return BitGrid::litPixels(BinaryRaster::fromRows(rows)); }

inline std::vector<std::string> rowsOf(const BitGrid& grid) {
  std::vector<std::string> rows;
  for (std::int64_t y = 0; y < grid.height(); ++y) {
    std::string row;
    for (std::int64_t x = 0; x < grid.width(); ++x) row += grid.test(x, y) ? '1' : '0';
    rows.push_back(row);
  }
  return rows;
}

}  // namespace vemo::inspect::testing
