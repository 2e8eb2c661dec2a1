/*
 * Checks expectedBurn against a table of small pictures, each drawn as rows of text beside its
 * compensation settings and the rows that should burn. gridOf turns the text into a BitGrid,
 * rowsOf turns the result back, and the two texts are compared. The table covers the short-run
 * limit, runs closed by the row's end, edge rows and Y compensations outside 0 to 2.
 */
#include "inspect/expected_burn.h"

#include <gtest/gtest.h>

#include "support/grids.h"
#include "support/worked_examples.h"

namespace vemo::inspect {
namespace {

using Rows = std::vector<std::string>;

struct BurnCase {
  // Becomes the test's name through the lambda that closes the table, so it must be unique and
  // hold only letters, digits and underscores.
  const char* name;
  // Top row first: in UpperEdgeByColumn the second text burns only below the lit columns of the
  // first.
  Rows lit;
  // Signed, since the table also feeds -1, which must burn nothing, as must 3.
  std::int8_t yCompensation;
  float xCompensation;
  Rows burned;
};

class ExpectedBurn : public ::testing::TestWithParam<BurnCase> {};

TEST_P(ExpectedBurn, FollowsTheRules) {
  const BurnCase& c = GetParam();
  EXPECT_EQ(testing::rowsOf(
                expectedBurn(testing::gridOf(c.lit), testing::workedExampleSettings(c.yCompensation, c.xCompensation))),
            c.burned);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExpectedBurn,
    ::testing::Values(
        // Row 2: columns 0-1 end at 1.05, not beyond 1.05 + 0.05; 5-7 reach the row's end.
        // Row 1: 1-3 run from 1.15 to 1.25; the lone column 6 is too short.
        BurnCase{"EightByThree", {"00000000", "01110010", "11000111"}, 0, 0.1f, {"00000000", "01110000", "00000111"}},
        BurnCase{"SixByFourNoRowsOff", testing::kSixByFour, 0, 0.1f, testing::kSixByFour},
        BurnCase{"SixByFourUpperEdgeOff", testing::kSixByFour, 1, 0.1f, {"000000", "000000", "011110", "011110"}},
        BurnCase{"SixByFourBothEdgesOff", testing::kSixByFour, 2, 0.1f, {"000000", "000000", "011110", "000000"}},
        // Y compensation 1 needs the pixel above lit, column by column.
        BurnCase{"UpperEdgeByColumn", {"0110", "1111"}, 1, 0, {"0000", "0110"}},
        BurnCase{"LoneColumnAtTheRowsEnd", {"0001"}, 0, 0.1f, {"0001"}},
        BurnCase{"TwoColumnsWithoutCompensation", {"0110"}, 0, 0, {"0110"}},
        BurnCase{"TwoColumnsWithLittleCompensation", {"0110"}, 0, 0.04f, {"0110"}},
        // 1.175 as a 32-bit value lies just below 1.125 + 0.05.
        BurnCase{"TwoColumnsTooShortAfterCompensation", {"0110"}, 0, 0.05f, {"0000"}},
        BurnCase{"WidthOne", {"1"}, 0, 0.1f, {"1"}}, BurnCase{"HeightOneUpperEdgeOff", {"1111"}, 1, 0, {"0000"}},
        BurnCase{"HeightTwoBothEdgesOff", {"1111", "1111"}, 2, 0, {"0000", "0000"}},
        BurnCase{"OtherYCompensationBurnsNothing", {"1111", "1111"}, 3, 0, {"0000", "0000"}},
        BurnCase{"NegativeYCompensationBurnsNothing", {"1111", "1111"}, -1, 0, {"0000", "0000"}}),
    [](const ::testing::TestParamInfo<BurnCase>& info) { return info.param.name; });

}  // namespace
}  // namespace vemo::inspect
