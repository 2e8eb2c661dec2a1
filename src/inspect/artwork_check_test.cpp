#include "inspect/artwork_check.h"

#include <gtest/gtest.h>

#include "inspect/expected_burn.h"
#include "support/grids.h"
#include "support/program_text.h"
#include "support/worked_examples.h"

namespace vemo::inspect {
namespace {

using Rows = std::vector<std::string>;

struct Replayed {
  Rows burned;
  CheckCounts counts;
};

Replayed replay(const std::string& program) {
  BurnRecord record;
  testing::readProgramText(program, {&record});
  BitGrid expected = expectedBurn(testing::gridOf(testing::kEightByThree), testing::workedExampleSettings());
  std::uint64_t outside = 0;
  BitGrid burned = replayBurns(record, GridReading::fromSettings(testing::workedExampleSettings(), 8), 3, outside);
  return {testing::rowsOf(burned), compareBurns(expected, burned, outside)};
}

std::string altered(const std::string& from, const std::string& to) {
  std::string program = testing::kEightByThreeProgram;
  std::size_t at = program.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return program.replace(at, from.size(), to);
}

TEST(ArtworkCheck, TheConvertersProgramBurnsWhatTheRulesSay) {
  Replayed r = replay(testing::kEightByThreeProgram);
  EXPECT_EQ(r.burned, (Rows{"00000000", "01110000", "00000111"}));
  EXPECT_EQ(r.counts.toBurn, 6u);
  EXPECT_EQ(r.counts.burned, 6u);
  EXPECT_TRUE(r.counts.passed());
}

struct Alteration {
  const char* name;
  std::string from, to;
  Rows burned;
  std::uint64_t extra, missing, outside;
};

class ArtworkCheckAlterations : public ::testing::TestWithParam<Alteration> {};

TEST_P(ArtworkCheckAlterations, CountEveryPixelThatDiffers) {
  const Alteration& a = GetParam();
  Replayed r = replay(altered(a.from, a.to));
  EXPECT_EQ(r.burned, a.burned);
  EXPECT_EQ(r.counts.extra, a.extra);
  EXPECT_EQ(r.counts.missing, a.missing);
  EXPECT_EQ(r.counts.outside, a.outside);
  EXPECT_FALSE(r.counts.passed());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArtworkCheckAlterations,
    ::testing::Values(
        // The burning move of row 2 switched off.
        Alteration{"BurningMoveOff", "X1.7 S1000\n", "X1.7 S0\n", {"00000000", "01110000", "00000000"}, 0, 3, 0},
        // Row 2's sweep end burns: from 1.7 (column 7) on past the picture, up to column 19.
        Alteration{"SweepEndBurns",
                   "X1.7 S1000\nX2.8 S0\n",
                   "X1.7 S1000\nX2.8 S1000\n",
                   {"00000000", "01110000", "00000111"},
                   12,
                   0,
                   12},
        // Row 1 dropped: the empty row 0 is swept where row 1 should be.
        Alteration{"RowDropped",
                   "G1 X1.15 S0\nX1.25 S1000\nX2.8 S0\nG0 X0 Y0.2\n",
                   "",
                   {"00000000", "00000000", "00000111"},
                   0,
                   3,
                   0},
        // Row 1's run ends one pitch later.
        Alteration{"RunEndShifted", "X1.25 S1000", "X1.35 S1000", {"00000000", "01111000", "00000111"}, 1, 0, 0},
        // Row 1 swept one row too high, over row 0.
        Alteration{"RowShifted", "G0 X0 Y0.1\n", "G0 X0 Y0.2\n", {"01110000", "00000000", "00000111"}, 3, 3, 0},
        // A sweep above the top of the picture: four columns burned beyond its edge.
        Alteration{"BurnAboveThePicture",
                   "G0 X0 Y0.3\n",
                   "G0 X0 Y0.3\nG1 X1.05 S0\nX1.25 S1000\nX2.8 S0\nG0 X0 Y0.4\n",
                   {"00000000", "01110000", "00000111"},
                   4,
                   0,
                   4}),
    [](const ::testing::TestParamInfo<Alteration>& info) { return info.param.name; });

}  // namespace
}  // namespace vemo::inspect
