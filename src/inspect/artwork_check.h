// The check of a program against its artwork: the pixels its burning moves
// burn, laid on the pixels the rules say it should burn.
#pragma once

#include <cstdint>

#include "inspect/bit_grid.h"
#include "inspect/burn_record.h"
#include "inspect/grid_reading.h"

namespace vemo::inspect {

struct CheckCounts {
  std::uint64_t toBurn = 0;   // pixels the rules burn
  std::uint64_t burned = 0;   // pixels of the artwork the program burns
  std::uint64_t extra = 0;    // burned and should not be, `outside` included
  std::uint64_t missing = 0;  // should be burned and are not
  std::uint64_t outside = 0;  // pixel places burned beyond the artwork's edges
  bool passed() const { return extra == 0 && missing == 0; }
};

// The program's burning moves on a grid of the artwork's size (row 0 at the
// top); places beyond its edges are counted in `outside`.
BitGrid replayBurns(const BurnRecord& record, const GridReading& reading, std::int64_t height, std::uint64_t& outside);

CheckCounts compareBurns(const BitGrid& expected, const BitGrid& burned, std::uint64_t outside);

}  // namespace vemo::inspect
