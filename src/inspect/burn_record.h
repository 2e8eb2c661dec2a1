// The sweeps of a program and the burning moves on them, kept for drawing
// and for the check against the artwork.
#pragma once

#include <cstddef>
#include <vector>

#include "inspect/program_reader.h"

namespace vemo::inspect {

struct Burn {
  double fromXMm, toXMm;
};

// The moves along X between two moves to a row: one row of the picture,
// swept left to right or right to left (its first move along X says which).
struct Sweep {
  double yMm;
  double minXMm, maxXMm;           // of the positions it passes
  std::size_t firstBurn, endBurn;  // its burning moves in BurnRecord::burns()
  bool reversed = false;
  bool directionKnown = false;
};

class BurnRecord : public MotionSink {
 public:
  // A rapid move along the row (across a blank span) does not end a sweep.
  void motion(const Motion& m) override;
  const std::vector<Sweep>& sweeps() const { return sweeps_; }
  const std::vector<Burn>& burns() const { return burns_; }
  // The largest X any sweep left to right reaches (any sweep, when none
  // goes left to right): the sweep end.
  double sweepEndMm() const;

 private:
  std::vector<Sweep> sweeps_;
  std::vector<Burn> burns_;
  bool inSweep_ = false;
};

}  // namespace vemo::inspect
