// How a Grbl 1.1 controller moves the head through a program's moves, and
// how long that takes.
//
// Every move becomes a block, measured in whole steps (a move of no whole
// step is dropped). A block runs at its nominal speed: the feed, or for a
// rapid move the axes' rate, either held so that no axis passes its own
// rate; it speeds up and slows down at the acceleration that keeps each
// axis within its own (a diagonal move goes faster than either axis alone).
// From one block the head passes into the next at the junction speed: the
// lower nominal speed on a straight continuation, none on a reversal, and
// between them what the junction deviation allows at that angle (a few
// mm/s at a right angle).
//
// The controller holds the next kPlannerBlocks blocks, and plans them so
// that the head could stop by the end of the last one held: a block runs
// from its entry speed, towards its nominal speed, to the exit speed that
// this plan and its own acceleration allow. Where the controller empties
// its planner the head comes to a full stop, and Grbl waits the idle lock
// before it goes on.
#pragma once

#include <array>
#include <cstdint>

#include "inspect/machine_figures.h"

namespace vemo::inspect {

// The blocks Grbl 1.1 holds on an 8-bit board: a buffer of 16, one of
// them always free.
inline constexpr int kPlannerBlocks = 15;

// The seconds a block of `lengthMm` takes from its entry speed to its exit
// speed (squared, (mm/s)^2), reaching its nominal speed where it is long
// enough.
double blockSeconds(double lengthMm, double entrySq, double exitSq, double nominalSq, double accelerationMmPerS2);

class PlannerModel {
 public:
  explicit PlannerModel(const MachineFigures& machine) : machine_(machine) {}

  // A straight move from where the last one ended to (xMm, yMm): rapid, or
  // at `feedMmPerMin`. False when it moves no whole step.
  bool move(double xMm, double yMm, bool rapid, double feedMmPerMin);

  // Runs every block held to a full stop; true when the head was moving,
  // and Grbl then waits the idle lock.
  bool emptyPlanner();

  // The time of the blocks run so far, idle locks included.
  double seconds() const { return seconds_; }

 private:
  struct Block {
    double lengthMm;
    double accelerationMmPerS2;
    double nominalSq;   // (mm/s)^2
    double maxEntrySq;  // at the junction with the block before
  };

  void runFirst();
  Block& held(int k) { return blocks_[static_cast<std::size_t>((first_ + k) % kPlannerBlocks)]; }

  MachineFigures machine_;
  std::array<Block, kPlannerBlocks> blocks_{};
  int first_ = 0, count_ = 0;
  double entrySq_ = 0;  // the speed at which the first block held starts
  std::int64_t steps_[2] = {0, 0};
  double previousUnit_[2] = {0, 0};
  double previousNominal_ = 0;
  double seconds_ = 0;
};

}  // namespace vemo::inspect
