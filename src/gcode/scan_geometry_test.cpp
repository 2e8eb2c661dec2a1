#include "gcode/scan_geometry.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace vemo {
namespace {

// The short-run filter as the rule states it: the end lies above the start
// plus half a pitch, summed in extended precision.
bool longEnough(const ScanGeometry& geometry, float startMm, float endMm) {
  return static_cast<long double>(endMm) >
         static_cast<long double>(startMm) + static_cast<long double>(geometry.pitchMm) / 2;
}

// The writer decides the short-run filter by comparing floats with a bound
// per start column; that must agree with the extended-precision test for
// every end, in particular for ends right at the bound.
TEST(ScanGeometry, ShortRunBoundDecidesLikeTheExtendedTest) {
  std::mt19937 random(7);
  const float pitches[] = {pixelPitchMm(254),  pixelPitchMm(300),   pixelPitchMm(1200),  pixelPitchMm(1270),
                           pixelPitchMm(2400), pixelPitchMm(50.8f), pixelPitchMm(0.001f)};
  const float inf = std::numeric_limits<float>::infinity();
  int checked = 0;
  for (float pitch : pitches) {
    const ScanGeometry geometry{pitch, 0, 0};
    for (int i = 0; i < 20000; ++i) {
      float start = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
      if (i % 2) start = static_cast<float>(std::floor(static_cast<double>(random() % 4000000)) / 1000);
      if (i % 3 == 0) start = -start;
      const float bound = geometry.shortRunBoundMm(start);
      // Ends just below, at and above the bound, and at the exact sum.
      const float sum = static_cast<float>(static_cast<long double>(start) + static_cast<long double>(pitch) / 2);
      for (float end : {bound, std::nextafter(bound, -inf), std::nextafter(bound, inf), sum, std::nextafter(sum, -inf),
                        std::nextafter(sum, inf)}) {
        ASSERT_EQ(end > bound, longEnough(geometry, start, end)) << "start " << start << " end " << end;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 0);
  // Not a number and infinities.
  const ScanGeometry geometry{0.1f, 0, 0};
  for (float start : {std::numeric_limits<float>::quiet_NaN(), inf, -inf, std::numeric_limits<float>::max()})
    for (float end : {0.0f, inf, -inf, std::numeric_limits<float>::max(), std::numeric_limits<float>::quiet_NaN()})
      EXPECT_EQ(end > geometry.shortRunBoundMm(start), longEnough(geometry, start, end)) << start << " " << end;
}

}  // namespace
}  // namespace vemo
