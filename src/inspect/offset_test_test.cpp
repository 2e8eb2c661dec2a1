#include "inspect/offset_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "inspect/burn_record.h"
#include "support/program_text.h"
#include "support/worked_examples.h"

namespace vemo::inspect {
namespace {

TEST(OffsetTestProgram, BarOffsets) {
  EXPECT_EQ(barOffsetMm(0), -0.1);
  EXPECT_EQ(barOffsetMm(5), 0);
  EXPECT_EQ(barOffsetMm(8), 0.06);
  EXPECT_EQ(barOffsetMm(kOffsetBars - 1), 0.4);
}

// Read back as burns: every bar burns 1 mm ticks at its place left to
// right, and at its place moved on by its offset right to left, in blocks
// of five rows (0.5 mm at 0.1 mm a row); the long bars alone burn in the
// two blocks below.
TEST(OffsetTestProgram, BurnsEachBarBothWaysWithItsOffset) {
  Settings settings = testing::workedExampleSettings();  // 254 dpi, overscan 1 (the run-up is 5 mm)
  const OffsetTest test = offsetTest(settings);
  EXPECT_TRUE(
      test.program.starts_with("G90\nG0 X0 Y0 F1200\nM4\nM8\n(reverse offset test: 26 bars from -0.1 to 0.4 mm)\n"
                               "G0 X0 Y0\nG1 X5 S0\nX6 S1000\nX15 S0\nX16 S1000\n"))
      << test.program.substr(0, 200);
  EXPECT_TRUE(test.program.ends_with("X0 S0\nM5\nM9\nM2\n"));
  EXPECT_EQ(test.widthMm, 5 + 25 * 2 + 1 + 5);
  EXPECT_EQ(test.heightMm, 4.9);

  BurnRecord record;
  const ProgramText text = testing::readProgramText(test.program, {&record});
  EXPECT_EQ(text.longLines, 0u);
  ASSERT_EQ(record.sweeps().size(), 50u);
  for (std::size_t row = 0; row < record.sweeps().size(); ++row) {
    const Sweep& sweep = record.sweeps()[row];
    const int block = static_cast<int>(row / 5);
    EXPECT_NEAR(sweep.yMm, row * 0.1, 1e-9);
    EXPECT_EQ(sweep.reversed, block >= 2 && block % 2 == 1) << row;
    std::map<int, Burn> ticks;  // by bar
    for (std::size_t i = sweep.firstBurn; i < sweep.endBurn; ++i) {
      const Burn& burn = record.burns()[i];
      const int bar = static_cast<int>(std::lround((std::min(burn.fromXMm, burn.toXMm) - 5) / 2));
      ticks[bar] = burn;
    }
    ASSERT_EQ(ticks.size(), block < 2 ? 6u : 26u) << row;
    for (const auto& [bar, burn] : ticks) {
      const double place = 5 + 2 * bar + (sweep.reversed ? barOffsetMm(bar) : 0);
      EXPECT_NEAR(sweep.reversed ? burn.toXMm : burn.fromXMm, place, 1e-9) << row << " " << bar;
      EXPECT_NEAR(burn.toXMm - burn.fromXMm, sweep.reversed ? -1 : 1, 1e-9) << row << " " << bar;
      EXPECT_TRUE(block >= 2 || bar % 5 == 0) << row << " " << bar;
    }
  }
}

// The run-up is the overscan where that is longer; the blocks keep about
// half a millimetre at other pitches, and at least four rows.
TEST(OffsetTestProgram, FollowsTheSettings) {
  Settings settings = testing::workedExampleSettings();
  settings.overscanMm = 8;
  settings.dpi = 1200;
  settings.powerCommand = "S300";
  settings.laserModeCommand = "M3";
  const OffsetTest test = offsetTest(settings);
  EXPECT_EQ(test.widthMm, 8 + 50 + 1 + 8);
  EXPECT_NE(test.program.find("\nM3\nM8\n"), std::string::npos);
  EXPECT_NE(test.program.find("G1 X8 S0\nX9 S300\n"), std::string::npos);
  BurnRecord record;
  testing::readProgramText(test.program, {&record});
  EXPECT_EQ(record.sweeps().size(), 10u * 24);  // 0.5 mm of 0.0211 mm rows
  settings.dpi = 25.4f;                         // 1 mm rows
  testing::readProgramText(offsetTest(settings).program, {&record});
  EXPECT_EQ(record.sweeps().size(), 10u * 24 + 10 * 4);
}

}  // namespace
}  // namespace vemo::inspect
