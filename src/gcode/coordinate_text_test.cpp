#include "gcode/coordinate_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vemo {
namespace {

std::string quick(float value) {
  char text[kMaxNumberText];
  return std::string(text, coordinateTextTo(text, value));
}

// Compares the quick text with the general formatter's; returns how many
// values differed (their first few are reported).
int mismatches(const std::vector<float>& values) {
  int wrong = 0;
  for (float v : values) {
    if (quick(v) == formatSingle(v)) continue;
    if (++wrong <= 5)
      ADD_FAILURE() << "value " << std::bit_cast<std::uint32_t>(v) << " (" << formatDouble(v) << "): quick " << quick(v)
                    << ", general " << formatSingle(v);
  }
  return wrong;
}

TEST(CoordinateText, EveryThousandthUpToTwoMetres) {
  // Coordinates are cut to thousandths and stored as 32-bit values: every
  // such value from 0 to 2000 mm, both signs.
  std::vector<float> values;
  for (std::int64_t k = 0; k <= 2000000; ++k) {
    const float v = static_cast<float>(static_cast<long double>(k) / 1000);
    values.push_back(v);
    values.push_back(-v);
  }
  EXPECT_EQ(mismatches(values), 0);
}

TEST(CoordinateText, LargerThousandthsAndNeighbours) {
  // Beyond two metres in steps, and the values just beside each.
  std::vector<float> values;
  for (std::int64_t k = 2000000; k < 1100000000; k += 997) {
    const float v = static_cast<float>(static_cast<long double>(k) / 1000);
    values.insert(values.end(), {v, std::nextafter(v, 0.0f), std::nextafter(v, INFINITY)});
  }
  EXPECT_EQ(mismatches(values), 0);
}

TEST(CoordinateText, RandomValuesOfEveryMagnitude) {
  std::mt19937 random(4);
  std::vector<float> values;
  for (int i = 0; i < 400000; ++i) values.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
  // Concentrated on the range the quick path takes.
  std::uniform_real_distribution<float> exponent(-4, 7);
  for (int i = 0; i < 400000; ++i) values.push_back(std::pow(10.0f, exponent(random)) * (random() % 2 ? 1 : -1));
  EXPECT_EQ(mismatches(values), 0);
}

TEST(CoordinateText, EdgesOfTheQuickPathAndRounding) {
  std::vector<float> values = {0.0f, -0.0f, std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                               // Ties at the eighth digit round to even.
                               1234.5625f, 1234.5675f, 0.0078125f, 999999.5f, 131072.03125f, 2.5e-3f};
  // Around every power of ten, where the number of decimals changes and
  // rounding can carry into the next decade.
  for (int e = -8; e <= 8; ++e) {
    float p = std::pow(10.0f, static_cast<float>(e));
    float below = p, above = p;
    for (int i = 0; i < 40; ++i) {
      values.push_back(below);
      values.push_back(above);
      below = std::nextafter(below, 0.0f);
      above = std::nextafter(above, INFINITY);
    }
  }
  EXPECT_EQ(mismatches(values), 0);
  EXPECT_EQ(quick(1234.5625f), "1234.562");
  EXPECT_EQ(quick(99999.9995f), "100000");  // carries into the next decade
  EXPECT_EQ(quick(-0.00123f), "-0.00123");
}

}  // namespace
}  // namespace vemo
