#include "inspect/planner_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vemo::inspect {
namespace {

TEST(BlockSeconds, RampsAndCruise) {
  struct Case {
    double lengthMm, entry, exit, nominal, seconds;
  };
  // 20 mm/s at 500 mm/s^2: 0.04 s and 0.4 mm to reach the speed from rest.
  for (Case c : {Case{2.8, 0, 0, 20, 2.8 / 20 + 0.04}, Case{0.8, 0, 0, 20, 0.08},  // just reaches the speed
                 Case{0.2, 0, 0, 20, 2 * std::sqrt(0.2 / 500)},                    // never does
                 Case{1, 20, 10, 20, 0.02 + 0.7 / 20},                             // brakes to 10 over 0.3 mm
                 Case{7, 40, 40, 100, (2 * std::sqrt(5100.0) - 80) / 500},         // up from 40 and down again
                 Case{5, 20, 20, 20, 0.25}, Case{0, 0, 0, 20, 0}})
    EXPECT_NEAR(blockSeconds(c.lengthMm, c.entry * c.entry, c.exit * c.exit, c.nominal * c.nominal, 500), c.seconds,
                1e-12)
        << c.lengthMm << " " << c.entry << " " << c.exit;
}

struct Target {
  double x, y;
  bool rapid;
};

double secondsOf(const std::vector<Target>& moves, const MachineFigures& machine = kAssumedMachine,
                 double feed = 2400) {
  PlannerModel planner(machine);
  for (Target t : moves) planner.move(t.x, t.y, t.rapid, feed);
  planner.emptyPlanner();
  return planner.seconds();
}

constexpr double kIdleLock = 0.025;

// By hand, at 40 mm/s (2400 mm/min) and 100 mm/s (6000 mm/min) and 500
// mm/s^2; Grbl 1.1 itself, built as a host program, gave the times in the
// comments (its step timing some 0.1 % and a few ms longer).
TEST(PlannerModel, Junctions) {
  // A straight line split in two runs as one stroke (2.607 s).
  EXPECT_NEAR(secondsOf({{50, 0, false}, {100, 0, false}}), 100.0 / 40 + 0.08 + kIdleLock, 1e-12);
  // Going back is a full stop, without the idle lock (2.687 s).
  EXPECT_NEAR(secondsOf({{50, 0, false}, {0, 0, false}}), 2 * (50.0 / 40 + 0.08) + kIdleLock, 1e-12);
  // A right angle: the turn's direction lies at 45 degrees to both axes, so
  // its acceleration is 500 / cos 45; sin(theta / 2) = sin 45; the head
  // passes at sqrt(707.1 * 0.01 * 0.7071 / 0.2929) = 4.13 mm/s (2.671 s).
  const double corner = std::sqrt(500 * std::sqrt(2.0) * 0.01 * std::sqrt(0.5) / (1 - std::sqrt(0.5)));
  const double leg = 0.08 + (40 - corner) / 500 + (50 - 1.6 - (1600 - corner * corner) / 1000) / 40;
  EXPECT_NEAR(secondsOf({{50, 0, false}, {50, 50, false}}), 2 * leg + kIdleLock, 1e-9);
  // From a feed into a rapid move and out of it on the straight at the
  // feed: 10 mm up to 40 mm/s and on, 20 mm rapid up to 100 and down to 40,
  // 10 mm braking (0.878 s).
  const double rapid = 2 * (100 - 40) / 500.0 + (20 - 2 * 8.4) / 100;
  EXPECT_NEAR(secondsOf({{10, 0, false}, {30, 0, true}, {40, 0, false}}),
              (0.08 + 8.4 / 40) + rapid + (0.08 + 8.4 / 40) + kIdleLock, 1e-12);
}

// A diagonal rapid move: each axis held to its own 6000 mm/min and 500
// mm/s^2, the move along (0.6, 0.8) goes at 125 mm/s and 625 mm/s^2: 12.5 mm
// of ramp each way (1.026 s; the slow Y below 2.127 s and 2.527 s).
TEST(PlannerModel, EachAxisToItsOwnLimits) {
  EXPECT_NEAR(secondsOf({{60, 80, true}}), 0.4 + 75.0 / 125 + kIdleLock, 1e-12);
  MachineFigures slowY = kAssumedMachine;
  slowY.maxRateMmPerMin[kY] = 3000;
  slowY.accelerationMmPerS2[kY] = 100;
  // Y at 50 mm/s and 100 mm/s^2 sets it: 62.5 mm/s and 125 mm/s^2 along the move.
  EXPECT_NEAR(secondsOf({{60, 80, true}}, slowY), 62.5 / 125 * 2 + (100 - 2 * 15.625) / 62.5 + kIdleLock, 1e-12);
  // The feed is held to the axes' rate too.
  EXPECT_NEAR(secondsOf({{0, 100, false}}, slowY, 6000), 2 * 0.5 + (100 - 25) / 50.0 + kIdleLock, 1e-12);
}

// The head must be able to stop by the end of the last block the
// controller holds: 200 moves of 0.1 mm, of which 15 (1.5 mm) are held,
// never let it reach 40 mm/s (Grbl 1.1: 0.631 s; with the whole program in
// view it would be 0.605 s).
TEST(PlannerModel, LooksAheadOverTheBlocksItHolds) {
  std::vector<Target> moves;
  for (int k = 1; k <= 200; ++k) moves.push_back({k / 10.0, 0, false});
  const double seconds = secondsOf(moves);
  EXPECT_NEAR(seconds, 0.631, 0.005);
  EXPECT_GT(seconds, 20.0 / 40 + 0.08 + kIdleLock + 0.01);
}

// Positions are whole steps: a move of less than half a step is dropped,
// a longer one is a whole step long.
// (Grbl 1.1: 0.045 s.)
TEST(PlannerModel, MovesInWholeSteps) {
  PlannerModel planner(kAssumedMachine);
  EXPECT_FALSE(planner.move(0.006, 0, false, 2400));  // 0.48 steps of 0.0125 mm
  EXPECT_TRUE(planner.move(0.007, 0, false, 2400));   // 0.56 steps: one
  EXPECT_FALSE(planner.move(0.012, 0, false, 2400));  // still that step
  EXPECT_TRUE(planner.move(0.006, 0, false, 2400));   // back to none
  EXPECT_TRUE(planner.emptyPlanner());
  EXPECT_NEAR(planner.seconds(), 2 * 2 * std::sqrt(0.0125 / 500) + kIdleLock, 1e-12);
  EXPECT_FALSE(planner.emptyPlanner());  // at rest: no second idle lock
}

// (Grbl 1.1: 3.993, 4.093 and 3.993 s for 0, 100 and 255.)
TEST(PlannerModel, IdleLock) {
  MachineFigures machine = kAssumedMachine;
  for (int lock : {0, 25, 100, kIdleLockKeepsMotorsOn}) {
    machine.idleLockMs = lock;
    EXPECT_NEAR(secondsOf({{50, 0, false}, {0, 0, false}, {50, 0, false}}, machine),
                3 * (50.0 / 40 + 0.08) + (lock == kIdleLockKeepsMotorsOn ? 0 : lock / 1000.0), 1e-12)
        << lock;
  }
}

}  // namespace
}  // namespace vemo::inspect
