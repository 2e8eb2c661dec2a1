#include "inspect/program_figures.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/program_text.h"
#include "support/worked_examples.h"

namespace vemo::inspect {
namespace {

ProgramFigures figuresOf(const std::string& program) {
  FigureCounter counter;
  testing::readProgramText(program, {&counter});
  return counter.figures();
}

void expectRowSteps(const ProgramFigures& f, const std::vector<RowStep>& steps) {
  ASSERT_EQ(f.rowSteps.size(), steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(f.rowSteps[i].yMm, steps[i].yMm) << i;
    EXPECT_EQ(f.rowSteps[i].line, steps[i].line) << i;
  }
}

// By hand: row 2 burns 1.55 to 1.7 and row 1 1.15 to 1.25; every row is
// swept from X0 to 2.8 and each G0 goes back 2.8 along X and up 0.1.
TEST(ProgramFigures, EightByThreeWorkedExample) {
  ProgramFigures f = figuresOf(testing::kEightByThreeProgram);
  EXPECT_EQ(f.rowsSwept, 3u);
  EXPECT_EQ(f.burningMoves, 2u);
  EXPECT_NEAR(static_cast<double>(f.burnedMm), 0.15 + 0.1, 1e-12);
  double back = std::sqrt(2.8 * 2.8 + 0.1 * 0.1);
  EXPECT_NEAR(static_cast<double>(f.travelMm), (1.55 + 1.1) + (1.15 + 1.55) + 2.8 + 3 * back, 1e-12);
  EXPECT_EQ(f.minXMm, 0);
  EXPECT_EQ(f.maxXMm, 2.8);
  EXPECT_EQ(f.minYMm, 0);
  EXPECT_EQ(f.maxYMm, 0.3);
  EXPECT_EQ(f.movesPerPower, std::vector<std::uint64_t>{2});
  EXPECT_EQ(f.burningRapids, 0u);
  expectRowSteps(f, {{0, 2}, {0.1, 8}, {0.2, 12}, {0.3, 14}});
}

// By hand: the header goes up 0.1 first; one run of 0.2 at Y 0.1, then an
// empty sweep at Y 0.2.
TEST(ProgramFigures, SixByFourWorkedExampleWithTheBottomRowLeftOut) {
  ProgramFigures f = figuresOf(testing::kSixByFourProgram);
  EXPECT_EQ(f.rowsSwept, 2u);
  EXPECT_EQ(f.burningMoves, 1u);
  EXPECT_NEAR(static_cast<double>(f.burnedMm), 0.2, 1e-12);
  double back = std::sqrt(2.6 * 2.6 + 0.1 * 0.1);
  EXPECT_NEAR(static_cast<double>(f.travelMm), 0.1 + 1.15 + 1.25 + back + 2.6 + back, 1e-12);
  EXPECT_EQ(f.minYMm, 0.1);
  EXPECT_EQ(f.maxYMm, 0.3);
  EXPECT_EQ(f.maxXMm, 2.6);
  expectRowSteps(f, {{0.1, 2}, {0.2, 8}, {0.3, 10}});
}

TEST(ProgramFigures, CountsBurningRapidsAndEachPowerText) {
  ProgramFigures f = figuresOf(
      "G90\nG0 X0 Y0 F1\nM4\nM8\nX1 S0\nX2 S1000\nG1 X3 S500\nX4 S1000\nG0 X0 Y1\nX1 S500\n"
      "M5\nM9\nM2\n");
  EXPECT_EQ(f.rowsSwept, 1u);
  EXPECT_EQ(f.burningMoves, 4u);
  EXPECT_EQ(f.movesPerPower, (std::vector<std::uint64_t>{2, 2}));
  EXPECT_EQ(f.burningRapids, 2u);
  EXPECT_EQ(f.firstBurningRapidLine, 6u);
}

}  // namespace
}  // namespace vemo::inspect
