#include "inspect/job_time.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/program_text.h"
#include "support/worked_examples.h"

namespace vemo::inspect {
namespace {

TEST(JobTime, StrokeFromRestToRest) {
  // 20 mm/s at 500 mm/s^2: 0.04 s and 0.4 mm to reach speed, the same to stop.
  EXPECT_DOUBLE_EQ(strokeSeconds(2.8, 20, 500), 2.8 / 20 + 0.04);
  EXPECT_DOUBLE_EQ(strokeSeconds(0.8, 20, 500), 0.08);                      // just reaches the speed
  EXPECT_DOUBLE_EQ(strokeSeconds(0.2, 20, 500), 2 * std::sqrt(0.2 / 500));  // never does
  EXPECT_EQ(strokeSeconds(0, 20, 500), 0);
}

TEST(JobTime, FeedWords) {
  struct Case {
    const char* text;
    std::optional<double> feed;
  };
  for (const Case& c :
       {Case{"F1200", 1200}, Case{"f300", 300}, Case{"S1000 F2400", 2400}, Case{"FAST F100", 100}, Case{"F.5", 0.5},
        Case{"F1.5e3", 1.5}, Case{"F", std::nullopt}, Case{"", std::nullopt}, Case{"S1000", std::nullopt}})
    EXPECT_EQ(feedWord(c.text), c.feed) << c.text;
}

double secondsOf(const std::string& program, double acceleration, std::optional<double> rapid = std::nullopt) {
  JobTimer timer(acceleration, rapid);
  testing::readProgramText(program, {&timer});
  std::optional<double> seconds = timer.seconds();
  EXPECT_TRUE(seconds.has_value());
  return seconds.value_or(-1);
}

// By hand: three sweeps of 2.8 mm and three returns of sqrt(2.8^2 + 0.1^2),
// each from rest to rest at 20 mm/s.
TEST(JobTime, EightByThreeWorkedExample) {
  double back = std::sqrt(2.8 * 2.8 + 0.01);
  EXPECT_NEAR(secondsOf(testing::kEightByThreeProgram, 500), 3 * (2.8 / 20 + 0.04) + 3 * (back / 20 + 0.04), 1e-12);
  // A rapid rate of 6000 mm/min (100 mm/s) is never reached on 2.8 mm.
  EXPECT_NEAR(secondsOf(testing::kEightByThreeProgram, 500, 6000),
              3 * (2.8 / 20 + 0.04) + 3 * 2 * std::sqrt(back / 500), 1e-12);
  // Twice the acceleration halves the ramps.
  EXPECT_NEAR(secondsOf(testing::kEightByThreeProgram, 1000), 3 * (2.8 / 20 + 0.02) + 3 * (back / 20 + 0.02), 1e-12);
}

// A one-column run closed by the row's end goes back by half the
// compensation: the head stops and turns twice.
TEST(JobTime, AMoveBackIsAStrokeOfItsOwn) {
  double seconds = secondsOf("G90\nG0 X0 Y0 F1200\nM4\nM8\nG1 X1.35 S0\nX1.3 S1000\nX2.1 S0\nM5\nM9\nM2\n", 500);
  EXPECT_NEAR(seconds, (1.35 / 20 + 0.04) + 2 * std::sqrt(0.05 / 500) + 0.08, 1e-12);
}

TEST(JobTime, AFeedRateInAPowerTextCounts) {
  double seconds = secondsOf("G90\nG0 X0 Y0 F1200\nM4\nM8\nG1 X2 S0\nX4 S1000 F600\nX6 S0\nM5\nM9\nM2\n", 500);
  // 0 to 2 at 20 mm/s, then 2 to 6 at 10 mm/s: the change of rate ends the stroke.
  EXPECT_NEAR(seconds, (2.0 / 20 + 0.04) + (4.0 / 10 + 0.02), 1e-12);
}

TEST(JobTime, UnknownWithoutAFeedRate) {
  JobTimer timer(500, std::nullopt);
  testing::readProgramText("G90\nG0 X0 Y0 \nM4\nM8\nG1 X2 S0\nX4 S1000\nM5\nM9\nM2\n", {&timer});
  EXPECT_FALSE(timer.seconds().has_value());
  EXPECT_FALSE(timer.firstFeedMmPerMin().has_value());
  EXPECT_EQ(timer.firstMoveWithoutFeedLine(), 5u);
}

}  // namespace
}  // namespace vemo::inspect
