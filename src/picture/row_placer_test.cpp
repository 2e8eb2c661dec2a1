#include "picture/row_placer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vemo {
namespace {

// Rows of a megabyte: a ring of four, so the decoder laps it many times and
// must wait for the thread again and again.
TEST(RowPlacer, PlacesEveryRowOnceInOrderThroughTheRing) {
  constexpr std::uint32_t kRows = 300;
  constexpr std::size_t kRowBytes = std::size_t{1} << 20;
  std::vector<std::uint32_t> placed;
  RowPlacer placer(kRows, kRowBytes, [&placed](std::uint32_t y, const std::uint8_t* row) {
    std::uint32_t first, last;
    std::memcpy(&first, row, 4);
    std::memcpy(&last, row + kRowBytes - 4, 4);
    placed.push_back(first == y && last == ~y ? y : UINT32_MAX);
  });
  if (!placer.threaded()) GTEST_SKIP() << "one core: the caller places the rows itself";
  for (std::uint32_t y = 0; y < kRows; ++y) {
    std::uint8_t* row = placer.bufferFor(y);
    const std::uint32_t last = ~y;
    std::memcpy(row, &y, 4);
    std::memcpy(row + kRowBytes - 4, &last, 4);
    placer.handOn(y);
  }
  placer.finish();
  ASSERT_EQ(placed.size(), kRows);
  for (std::uint32_t y = 0; y < kRows; ++y) ASSERT_EQ(placed[y], y) << "row " << y << " placed out of order or torn";
}

// A decoder that stops half-way (a damaged picture) leaves the thread
// waiting for rows that never come: the placer still ends.
TEST(RowPlacer, EndsWhenTheDecoderStopsHalfWay) {
  std::uint32_t placed = 0;
  {
    RowPlacer placer(1000, 64, [&placed](std::uint32_t, const std::uint8_t*) { ++placed; });
    for (std::uint32_t y = 0; y < 500; ++y) {
      placer.bufferFor(y);
      placer.handOn(y);
    }
  }
  EXPECT_LE(placed, 500u);
}

}  // namespace
}  // namespace vemo
