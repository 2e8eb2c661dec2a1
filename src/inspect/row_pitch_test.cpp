#include "inspect/row_pitch.h"

#include <gtest/gtest.h>

#include "gcode/scan_geometry.h"
#include "numtext/numtext.h"

namespace vemo::inspect {
namespace {

// The Ys the converter writes for `rows` rows at `dpi`, read back from their
// texts: the header's and one after every row, cut down to thousandths from
// the 32-bit pitch.
std::vector<RowStep> convertersSteps(float dpi, int rows, bool bottomLeftOut = false) {
  float pitch = pixelPitchMm(dpi);
  std::vector<RowStep> steps;
  int first = bottomLeftOut ? 1 : 0;
  for (int k = first; k <= first + rows; ++k)
    steps.push_back({std::stod(formatSingle(static_cast<float>(snapDown(static_cast<long double>(k) * pitch)))),
                     static_cast<std::uint64_t>(10 + k)});
  return steps;
}

TEST(RowPitch, FindsTheResolutionOfTheConvertersRows) {
  for (float dpi : {254.0f, 300.0f, 600.0f, 1200.0f, 1270.0f}) {
    for (bool bottomLeftOut : {false, true}) {
      PitchFinding found = findPitch(convertersSteps(dpi, 500, bottomLeftOut));
      EXPECT_TRUE(found.even) << dpi;
      EXPECT_EQ(found.steps, 500u);
      EXPECT_EQ(found.dpi, static_cast<int>(dpi)) << dpi;
      EXPECT_EQ(found.fewestDpi, found.mostDpi) << dpi;
      EXPECT_EQ(found.pitchMm, pixelPitchMm(dpi)) << dpi;
      EXPECT_LE(found.lowMm, found.pitchMm);
      EXPECT_GT(found.highMm, found.pitchMm);
    }
  }
}

// Two steps of 0.042 allow 598 to 604 dpi; the round 600 is the one named.
TEST(RowPitch, FewStepsAllowSeveralResolutions) {
  PitchFinding found = findPitch({{0, 1}, {0.042, 2}, {0.084, 3}});
  EXPECT_TRUE(found.even);
  EXPECT_EQ(found.dpi, 600);
  EXPECT_EQ(found.fewestDpi, 598);
  EXPECT_EQ(found.mostDpi, 604);
  EXPECT_NEAR(found.lowMm, 0.042, 1e-8);
  EXPECT_NEAR(found.highMm, 0.0425, 1e-8);
}

// 333.3 dpi: many rows exclude every whole resolution.
TEST(RowPitch, AResolutionThatIsNotWhole) {
  PitchFinding found = findPitch(convertersSteps(333.3f, 2000));
  EXPECT_TRUE(found.even);
  EXPECT_EQ(found.dpi, 0);
  EXPECT_NEAR(found.pitchMm, pixelPitchMm(333.3f), 1e-6);
}

TEST(RowPitch, UnevenStepsNameTheirLine) {
  std::vector<RowStep> dropped = convertersSteps(600, 100);
  dropped.erase(dropped.begin() + 40);  // a row taken out: its G0 is gone
  PitchFinding found = findPitch(dropped);
  EXPECT_FALSE(found.even);
  EXPECT_EQ(found.firstUnevenLine, 51u);  // the G0 after the gap, 10 + 41

  std::vector<RowStep> moved = convertersSteps(600, 100);
  moved[70].yMm += 0.01;
  EXPECT_EQ(findPitch(moved).firstUnevenLine, 80u);

  PitchFinding down = findPitch({{1, 5}, {0.9, 9}});
  EXPECT_FALSE(down.even);
  EXPECT_EQ(down.firstUnevenLine, 9u);
}

TEST(RowPitch, NoStepsWithoutASecondRapid) {
  EXPECT_EQ(findPitch({}).steps, 0u);
  PitchFinding found = findPitch({{0, 2}});
  EXPECT_EQ(found.steps, 0u);
  EXPECT_EQ(found.pitchMm, 0);
}

}  // namespace
}  // namespace vemo::inspect
