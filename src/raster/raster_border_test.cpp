/*
 * Checks countBorder on small drawn rasters whose lit and total border pixels can be counted by
 * hand, down to one row, one column and no pixels at all.
 */
#include "raster/raster_border.h"

#include <gtest/gtest.h>

#include "support/rasters.h"

namespace vemo {
namespace {

TEST(RasterBorder, CountsEachBorderPixelOnce) {
  const struct {
    const char* name;
    std::vector<std::string> rows;
    std::uint64_t lit, pixels;
  } cases[] = {
      {"one pixel", {"1"}, 1, 1},
      {"one row", {"10110"}, 3, 5},
      {"one column", {"1", "0", "1"}, 2, 3},
      {"a frame", {"1111", "1001", "1001", "1111"}, 12, 12},
      {"the inside does not count", {"0000", "0110", "0110", "0000"}, 0, 12},
      {"corners and edges", {"10001", "00000", "10001"}, 4, 12},
      // Past 64 columns: the rows are read as words.
      {"wide", {std::string(70, '1'), "1" + std::string(68, '0') + "0", std::string(69, '0') + "1"}, 72, 142},
  };
  // The wide case: 70 lit in the top row, 1 at either end below, 72 in all, of 70 + 70 + 2 = 142
  // pixels.
  for (const auto& c : cases) {
    const BorderCount count = countBorder(testing::rasterOf(c.rows));
    EXPECT_EQ(count.lit, c.lit) << c.name;
    EXPECT_EQ(count.pixels, c.pixels) << c.name;
  }
  EXPECT_EQ(countBorder(BinaryRaster()).pixels, 0u);
}

}  // namespace
}  // namespace vemo
