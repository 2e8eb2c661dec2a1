// The options' worked examples: small rasters and whole programs, each
// option alone and a few together.
#include "gcode/sweep_rows.h"

#include <gtest/gtest.h>

#include <functional>

#include "gcode/scan_writer.h"
#include "raster/board_turn.h"
#include "support/program_writing.h"
#include "support/rasters.h"
#include "support/scan_reference.h"
#include "support/string_program.h"
#include "support/worked_examples.h"

namespace vemo {
namespace {

// Two runs a row apart by gaps of 1.1 and 2.5 mm: 254 dpi (0.1 mm a
// pixel), 0.5 mm overscan, no compensation.
std::vector<std::string> skipRows() {
  return {"000000000000000000000000000000", "111000000000000000000000000111", "000011110000000000111100000000"};
}

Settings skipSettings() {
  Settings s = testing::workedExampleSettings(0, 0);
  s.overscanMm = 0.5f;
  return s;
}

struct OptionExample {
  const char* name;
  std::vector<std::string> rows;
  Settings settings;
  std::function<void(Options&)> set;
  std::string program;
  friend void PrintTo(const OptionExample& e, std::ostream* os) { *os << e.name; }
};

class OptionExamples : public ::testing::TestWithParam<OptionExample> {};

TEST_P(OptionExamples, WriteTheWholeProgram) {
  const OptionExample& e = GetParam();
  Options o;
  e.set(o);
  BinaryRaster raster = testing::rasterOf(e.rows);
  EXPECT_EQ(testing::referenceProgram(raster, e.settings, o), e.program) << "the reference reads the rules otherwise";
  prepareRaster(raster, o);
  testing::StringProgram out;
  testing::writeMachineProgram(raster, e.settings, o, out);
  EXPECT_EQ(out.text(), e.program);
}

INSTANTIATE_TEST_SUITE_P(
    Options, OptionExamples,
    ::testing::Values(
        OptionExample{"Trimmed", testing::kEightByThree, testing::workedExampleSettings(),
                      [](Options& o) { o.sweep = Sweep::kTrimmed; },
                      // Row 0 has no run and is not swept; each row runs from one overscan before its first run to one
                      // past its last.
                      "G90\nG0 X0 Y0 F1200\nM4\nM8\nG0 X0.55 Y0\nG1 X1.55 S0\nX1.7 S1000\n"
                      "X2.7 S0\nG0 X0.15 Y0.1\nG1 X1.15 S0\nX1.25 S1000\nX2.25 S0\nM5\n"
                      "M9\nM2\n"},
        OptionExample{"BothWays", testing::kEightByThree, testing::workedExampleSettings(),
                      [](Options& o) { o.direction = Direction::kBoth; },
                      // Row 1 goes right to left: the same runs, from their ends to their starts.
                      "G90\nG0 X0 Y0 F1200\nM4\nM8\nG0 X0 Y0\nG1 X1.55 S0\nX1.7 S1000\n"
                      "X2.8 S0\nG0 X2.8 Y0.1\nG1 X1.25 S0\nX1.15 S1000\nX0 S0\nG0 X0 Y0.2\n"
                      "G1 X2.8 S0\nM5\nM9\nM2\n"},
        OptionExample{"BothWaysWithReverseOffset", testing::kEightByThree, testing::workedExampleSettings(),
                      [](Options& o) { o.direction = Direction::kBoth, o.reverseOffsetMm = 0.05f; },
                      // Every X of the right-to-left row is 0.05 further right.
                      "G90\nG0 X0 Y0 F1200\nM4\nM8\nG0 X0 Y0\nG1 X1.55 S0\nX1.7 S1000\n"
                      "X2.8 S0\nG0 X2.85 Y0.1\nG1 X1.3 S0\nX1.2 S1000\nX0.05 S0\nG0 X0 Y0.2\n"
                      "G1 X2.8 S0\nM5\nM9\nM2\n"},
        OptionExample{"SkipBlank", skipRows(), skipSettings(), [](Options& o) { o.skipBlankMm = 2.0f; },
                      // Row 1's gap of 2.5 mm is more than 2 mm: crossed rapidly, straight from the end of one run
                      // at 0.7 to the start of the next at 3.2; row 2's gap of 1.1 mm is not.
                      "G90\nG0 X0 Y0 F1200\nM4\nM8\nG0 X0 Y0\nG1 X0.9 S0\nX1.2 S1000\n"
                      "X2.3 S0\nX2.6 S1000\nX4 S0\nG0 X0 Y0.1\nG1 X0.5 S0\nX0.7 S1000\n"
                      "G0 X3.2 S0\nG1 X3.4 S1000\nX4 S0\nG0 X0 Y0.2\nG1 X4 S0\nM5\nM9\nM2\n"},
        OptionExample{"MirrorX", testing::kEightByThree, testing::workedExampleSettings(),
                      [](Options& o) { o.mirror = Mirror::kX; },
                      // Each row left to right reversed before the scan.
                      "G90\nG0 X0 Y0 F1200\nM4\nM8\nG1 X1.05 S0\nX1.15 S1000\nX1.65 S0\n"
                      "X1.7 S1000\nX2.8 S0\nG0 X0 Y0.1\nG1 X1.45 S0\nX1.55 S1000\nX2.8 S0\n"
                      "G0 X0 Y0.2\nG1 X2.8 S0\nG0 X0 Y0.3\nM5\nM9\nM2\n"},
        OptionExample{"MirrorY", testing::kEightByThree, testing::workedExampleSettings(),
                      [](Options& o) { o.mirror = Mirror::kY; },
                      // The rows upside down: the blank top row is now scanned first.
                      "G90\nG0 X0 Y0 F1200\nM4\nM8\nG1 X2.8 S0\nG0 X0 Y0.1\nG1 X1.15 S0\n"
                      "X1.25 S1000\nX2.8 S0\nG0 X0 Y0.2\nG1 X1.55 S0\nX1.7 S1000\nX2.8 S0\n"
                      "G0 X0 Y0.3\nM5\nM9\nM2\n"},
        OptionExample{"Negative", testing::kEightByThree, testing::workedExampleSettings(),
                      [](Options& o) { o.negative = true; },
                      // Dark pixels burned: the top row is one run to the row's end. The one-column run that
                      // row 1's end closes is burned from 1.7 to 1.75, the way the row goes.
                      "G90\nG0 X0 Y0 F1200\nM4\nM8\nG1 X1.25 S0\nX1.35 S1000\nX2.8 S0\n"
                      "G0 X0 Y0.1\nG1 X1.7 S0\nX1.75 S1000\nX2.8 S0\nG0 X0 Y0.2\nG1 X1.05 S0\n"
                      "X1.7 S1000\nX2.8 S0\nG0 X0 Y0.3\nM5\nM9\nM2\n"},
        OptionExample{"Passes", testing::kEightByThree, testing::workedExampleSettings(),
                      [](Options& o) { o.passes = 2; },
                      // The body twice, each pass named, the second starting again at the first row.
                      "G90\nG0 X0 Y0 F1200\nM4\nM8\n(pass 1 of 2)\nG1 X1.55 S0\nX1.7 S1000\n"
                      "X2.8 S0\nG0 X0 Y0.1\nG1 X1.15 S0\nX1.25 S1000\nX2.8 S0\nG0 X0 Y0.2\n"
                      "G1 X2.8 S0\nG0 X0 Y0.3\n(pass 2 of 2)\nG0 X0 Y0\nG1 X1.55 S0\n"
                      "X1.7 S1000\nX2.8 S0\nG0 X0 Y0.1\nG1 X1.15 S0\nX1.25 S1000\nX2.8 S0\n"
                      "G0 X0 Y0.2\nG1 X2.8 S0\nG0 X0 Y0.3\nM5\nM9\nM2\n"},
        OptionExample{
            "TrimmedBothWaysSkipBlank", skipRows(), skipSettings(),
            [](Options& o) { o.sweep = Sweep::kTrimmed, o.direction = Direction::kBoth, o.skipBlankMm = 2.0f; },
            // The right-to-left row crosses its gap rapidly from 3.2 to 0.7 and ends one overscan before its first run
            // (at 0, the full sweep's start).
            "G90\nG0 X0 Y0 F1200\nM4\nM8\nG0 X0.4 Y0\nG1 X0.9 S0\nX1.2 S1000\n"
            "X2.3 S0\nX2.6 S1000\nX3.1 S0\nG0 X3.9 Y0.1\nG1 X3.4 S0\nX3.2 S1000\n"
            "G0 X0.7 S0\nG1 X0.5 S1000\nX0 S0\nM5\nM9\nM2\n"},
        OptionExample{"MirrorNegativeYCompensationTwo", testing::kSixByFour, testing::workedExampleSettings(2),
                      [](Options& o) { o.mirror = Mirror::kX, o.negative = true; },
                      // Mirrored and inverted first, then the Y compensation: only the two outer columns are lit three
                      // rows deep; the last one, closed by the row's end, is burned from 1.5 to 1.55.
                      "G90\nG0 X0 Y0.1 F1200\nM4\nM8\nG1 X1.5 S0\nX1.55 S1000\nX2.6 S0\n"
                      "G0 X0 Y0.2\nG1 X1.5 S0\nX1.55 S1000\nX2.6 S0\nG0 X0 Y0.3\nM5\n"
                      "M9\nM2\n"},
        OptionExample{"RowEndRunsTheWayTheRowsGo",
                      {"00000001", "00111001"},
                      testing::workedExampleSettings(),
                      [](Options& o) { o.sweep = Sweep::kTrimmed, o.direction = Direction::kBoth; },
                      // The last column's run starts at 1.75, past the row's end at 1.7: row 1 burns it from 1.7
                      // to 1.75 left to right, row 0 from 1.75 to 1.7 right to left, never against its row.
                      "G90\nG0 X0 Y0 F1200\nM4\nM8\nG0 X0.25 Y0\nG1 X1.25 S0\nX1.35 S1000\nX1.7 S0\n"
                      "X1.75 S1000\nX2.7 S0\nG0 X2.7 Y0.1\nG1 X1.75 S0\nX1.7 S1000\nX0.75 S0\nM5\nM9\nM2\n"},
        OptionExample{"TrimmedBothWaysTwoPasses", testing::kEightByThree, testing::workedExampleSettings(),
                      [](Options& o) { o.sweep = Sweep::kTrimmed, o.direction = Direction::kBoth, o.passes = 2; },
                      // Each pass starts left to right at its first swept row.
                      "G90\nG0 X0 Y0 F1200\nM4\nM8\n(pass 1 of 2)\nG0 X0.55 Y0\nG1 X1.55 S0\n"
                      "X1.7 S1000\nX2.7 S0\nG0 X2.25 Y0.1\nG1 X1.25 S0\nX1.15 S1000\n"
                      "X0.15 S0\n(pass 2 of 2)\nG0 X0.55 Y0\nG1 X1.55 S0\nX1.7 S1000\n"
                      "X2.7 S0\nG0 X2.25 Y0.1\nG1 X1.25 S0\nX1.15 S1000\nX0.15 S0\nM5\n"
                      "M9\nM2\n"}),
    [](const ::testing::TestParamInfo<OptionExample>& info) { return std::string(info.param.name); });

// Options that change nothing write the program as it has always been.
TEST(OptionExamples, DefaultValuesWriteThePlainProgram) {
  Options o;
  o.sweep = Sweep::kFull;
  o.direction = Direction::kOneWay;
  o.reverseOffsetMm = 0.05f;  // no row goes right to left
  o.mirror = Mirror::kNone;
  o.passes = 1;
  testing::StringProgram out;
  testing::writeMachineProgram(testing::rasterOf(testing::kEightByThree), testing::workedExampleSettings(), o, out);
  EXPECT_EQ(out.text(), testing::kEightByThreeProgram);
}

}  // namespace
}  // namespace vemo
