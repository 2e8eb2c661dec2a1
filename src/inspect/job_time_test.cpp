#include "inspect/job_time.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/worked_examples.h"

namespace vemo::inspect {
namespace {

JobTime timeOf(const std::string& program, const MachineFigures& machine = kAssumedMachine) {
  return programTime(program, machine);
}

// Rest to rest at 20 mm/s and 500 mm/s^2: the ramps take 0.04 s and 0.4 mm
// each way; a shorter stroke never reaches the speed.
double restToRest(double lengthMm) { return lengthMm >= 0.8 ? lengthMm / 20 + 0.04 : 2 * std::sqrt(lengthMm / 500); }

constexpr double kIdleLock = 0.025;

// Grbl 1.1 itself, built as a host program with its own parser, planner
// and stepper interrupt, gave `firmware` seconds for the assumed machine.
// Its step timing runs some 0.1 % longer than ideal ramps, and its last
// steps into a stop up to some 30 ms longer; `byHand` is the time worked
// out from the ramps (0 where the corners make that long).
struct FirmwareCase {
  const char* name;
  std::string program;
  double firmware;
  double byHand;
  std::uint64_t stops;
  friend void PrintTo(const FirmwareCase& c, std::ostream* os) { *os << c.name; }
};

class FirmwareTimes : public ::testing::TestWithParam<FirmwareCase> {};

TEST_P(FirmwareTimes, AreMet) {
  const FirmwareCase& c = GetParam();
  const JobTime time = timeOf(c.program);
  ASSERT_TRUE(time.seconds.has_value());
  EXPECT_NEAR(*time.seconds, c.firmware, 0.03 + 0.002 * c.firmware);
  if (c.byHand > 0) {
    EXPECT_NEAR(*time.seconds, c.byHand, 1e-9);
  }
  EXPECT_EQ(time.stops, c.stops);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FirmwareTimes,
    ::testing::Values(
        // Each sweep one stroke at 20 mm/s; every return turns by nearly 180
        // degrees, where the head all but stops.
        FirmwareCase{"WorkedExample", testing::kEightByThreeProgram, 1.008, 0, 0},
        // The one-column run closed by the row's end goes back: two reversals,
        // each a stop.
        FirmwareCase{"MoveBack", "G90\nG0 X0 Y0 F1200\nM4\nM8\nG1 X1.35 S0\nX1.3 S1000\nX2.1 S0\nM5\nM9\nM2\n", 0.258,
                     restToRest(1.35) + restToRest(0.05) + restToRest(0.8) + kIdleLock, 0},
        // An F word in a power text sets the feed from that move on: 0 to 2
        // up to 20 mm/s and down to 10 over 0.3 mm, then on at 10 mm/s.
        FirmwareCase{"FeedInAPowerText", "G90\nG0 X0 Y0 F1200\nM4\nM8\nG1 X2 S0\nX4 S1000 F600\nX6 S0\nM5\nM9\nM2\n",
                     0.560, (0.04 + 0.02 + 1.3 / 20) + (0.02 + 3.9 / 10) + kIdleLock, 0},
        // A move of no length: M4 goes straight on, M3 in laser mode stops
        // and waits the idle lock.
        FirmwareCase{"NoLengthWithM4", "G90\nG0 X0 Y0 F1200\nM4\nM8\nG1 X1.3 S0\nX1.3 S1000\nX2.1 S0\nM5\nM9\nM2\n",
                     0.195, restToRest(2.1) + kIdleLock, 0},
        FirmwareCase{"NoLengthWithM3", "G90\nG0 X0 Y0 F1200\nM3\nM8\nG1 X1.3 S0\nX1.3 S1000\nX2.1 S0\nM5\nM9\nM2\n",
                     0.261, restToRest(1.3) + restToRest(0.8) + 2 * kIdleLock, 1},
        // Right-angle corners into and out of the move to the next row.
        FirmwareCase{"TrimmedBothWays",
                     "G90\nG0 X0 Y0 F1200\nM4\nM8\nG0 X0.55 Y0\nG1 X1.55 S0\nX1.7 S1000\nX2.7 S0\nG0 X2.3 Y0.1\n"
                     "G1 X1.3 S0\nX1.2 S1000\nX0.2 S0\nM5\nM9\nM2\n",
                     0.387, 0, 0},
        // A blank span crossed rapidly on the straight, at 40 and 100 mm/s:
        // the head goes on at the feed into the rapid move and out of it.
        // 4 mm rapid from rest to 40 mm/s (peak sqrt(2800)), 19 mm at 40,
        // 7 mm rapid from 40 to 40 (peak sqrt(5100)), 13 mm braking at the end.
        FirmwareCase{"BlankSpanSkipped",
                     "G90\nG0 X0 Y0 F2400\nM4\nM8\nG0 X4 Y0\nG1 X7 S0\nX20 S800\nX23 S0\nG0 X30\nG1 X33 S0\n"
                     "X40 S800\nX43 S0\nM5\nM9\nM2\n",
                     1.123,
                     (2 * std::sqrt(2800.0) - 40) / 500 + 19.0 / 40 + (2 * std::sqrt(5100.0) - 80) / 500 +
                         (0.08 + 11.4 / 40) + kIdleLock,
                     0}),
    [](const ::testing::TestParamInfo<FirmwareCase>& info) { return std::string(info.param.name); });

// Without laser mode every change of power waits for the moves before it:
// a full stop and the idle lock at each end of each run.
TEST(JobTime, WithoutLaserModeEveryChangeOfPowerStops) {
  MachineFigures spindle = kAssumedMachine;
  spindle.laserMode = false;
  const JobTime time = timeOf(testing::kEightByThreeProgram, spindle);
  EXPECT_EQ(time.stops, 4u);
  EXPECT_EQ(time.firstStopLine, 6u);
  EXPECT_EQ(time.firstStopCause, StopCause::kPowerInSpindleMode);
  EXPECT_GT(*time.seconds, *timeOf(testing::kEightByThreeProgram).seconds + 4 * 0.025);
}

// An S word on a line of its own waits for the moves before it, in either
// mode; so does a change between G0 and G1 without axis words with M3, and
// a change of the coolant. (The converter writes no such line; the timer is
// fed here as the reader would feed it.)
TEST(JobTime, LinesWithoutAxisWordsThatStop) {
  struct Case {
    const char* laserMode;
    const char* line;
    std::uint64_t stops;
  };
  for (const Case& c : {Case{"M4", "S500", 1}, Case{"M3", "S500", 1}, Case{"M3", "G0", 1}, Case{"M4", "G0", 0},
                        Case{"M4", "M7", 1}, Case{"M4", "S0", 0}, Case{"M4", "M4", 0}}) {
    JobTimer timer(kAssumedMachine);
    const std::string speed = "F1200", off = "S0", on = "S1000";
    timer.command("G90", 1);
    timer.motion({Motion::Source::kRapid, 0, 0, 0, 0, true, false, false, -1, &speed, 2});
    timer.command(c.laserMode, 3);
    timer.motion({Motion::Source::kMove, 0, 0, 5, 0, false, true, false, -1, &off, 4});
    timer.command(c.line, 5);
    timer.motion({Motion::Source::kMove, 5, 0, 10, 0, false, false, false, 0, &on, 6});
    timer.command("M5", 7);
    const JobTime time = timer.finish();
    EXPECT_EQ(time.stops, c.stops) << c.laserMode << " " << c.line;
    EXPECT_EQ(time.firstStopLine, c.stops > 0 ? 5u : 0u) << c.line;
  }
}

TEST(JobTime, UnknownWithoutAFeedRate) {
  const JobTime time = timeOf("G90\nG0 X0 Y0 \nM4\nM8\nG1 X2 S0\nX4 S1000\nM5\nM9\nM2\n");
  EXPECT_FALSE(time.seconds.has_value());
  EXPECT_FALSE(time.firstFeedMmPerMin.has_value());
  EXPECT_EQ(time.firstMoveWithoutFeedLine, 5u);
}

}  // namespace
}  // namespace vemo::inspect
