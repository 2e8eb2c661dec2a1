// The figures of a controller that decide how long a program takes on it:
// the settings of Grbl 1.1 that its planner and stepper use, under their
// numbers in the controller's "$$" listing.
#pragma once

namespace vemo::inspect {

enum Axis { kX = 0, kY = 1 };

struct MachineFigures {
  double maxRateMmPerMin[2];      // $110, $111: the rapid rate, which also caps every feed
  double accelerationMmPerS2[2];  // $120, $121
  double junctionDeviationMm;     // $11: how closely the head keeps to a corner it passes at speed
  double stepsPerMm[2];           // $100, $101: every position is a whole step
  bool laserMode;                 // $32
  int idleLockMs;                 // $1: the wait at every full stop; 255 keeps the motors on and waits not
};

// A hobby laser machine: belts and 1/16 steps (80 steps/mm), 6000 mm/min
// and 500 mm/s^2 on both axes, Grbl's own junction deviation and idle lock,
// laser mode on.
inline constexpr MachineFigures kAssumedMachine{{6000, 6000}, {500, 500}, 0.010, {80, 80}, true, 25};

// $1 = 255: the motors stay on after a move, and Grbl does not wait.
inline constexpr int kIdleLockKeepsMotorsOn = 255;

}  // namespace vemo::inspect
