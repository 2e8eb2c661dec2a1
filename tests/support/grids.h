// vemo-inspect's bit grids drawn as text, for the tests: one string per
// row, top row first, '1' for a set bit.
#pragma once

#include <string>
#include <vector>

#include "inspect/bit_grid.h"
#include "support/rasters.h"

namespace vemo::testing {

inline inspect::BitGrid gridOf(const std::vector<std::string>& rows) {
  return inspect::BitGrid::litPixels(rasterOf(rows));
}

inline std::vector<std::string> rowsOf(const inspect::BitGrid& grid) {
  std::vector<std::string> rows;
  for (std::int64_t y = 0; y < grid.height(); ++y) {
    std::string row;
    for (std::int64_t x = 0; x < grid.width(); ++x) row += grid.test(x, y) ? '1' : '0';
    rows.push_back(row);
  }
  return rows;
}

}  // namespace vemo::testing
