// How long a controller running Grbl 1.1 takes over a program: its lines
// read as the controller reads them, its moves planned and run as the
// controller's planner and stepper run them (see planner_model.h).
//
// The controller keeps the motion mode (G0 rapid, G1 at the feed), the
// feed (an F word), the power (S), the laser's state (M3, M4, M5) and the
// coolant (M8, M9) from line to line. It empties its planner, bringing the
// head to a full stop, where it must act in step with the motion:
// - a change of the laser's state or of the coolant, and the program's end;
// - an S word that changes the power on a line without axis words, and,
//   with laser mode off, on any line;
// - in laser mode with M3 (constant power): a line without axis words that
//   changes between G0 and G1, and a move of no whole step.
// With M4 (power following the speed) in laser mode, S words on the moves
// themselves never stop the head.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "inspect/line_words.h"
#include "inspect/machine_figures.h"
#include "inspect/planner_model.h"
#include "inspect/program_reader.h"

namespace vemo::inspect {

// Why the controller empties its planner.
enum class StopCause {
  kLaserOrCoolant,       // a change of the laser's state or of the coolant
  kPowerWithoutAxes,     // an S word on a line without axis words
  kPowerInSpindleMode,   // a change of power with laser mode off
  kConstantPowerMode,    // M3 in laser mode: G0 and G1 changed on a line without axis words
  kConstantPowerNoStep,  // M3 in laser mode: a move of no whole step
};

struct JobTime {
  std::optional<double> seconds;  // nothing when a G1 move comes before any feed
  std::optional<double> firstFeedMmPerMin;
  std::uint64_t firstMoveWithoutFeedLine = 0;  // 0 if none
  // The full stops where the controller empties its planner with more
  // moves to follow (the stop at the program's end is not counted).
  std::uint64_t stops = 0;
  std::uint64_t firstStopLine = 0;
  StopCause firstStopCause = StopCause::kLaserOrCoolant;
};

class JobTimer : public MotionSink {
 public:
  explicit JobTimer(const MachineFigures& machine) : machine_(machine), planner_(machine) {}
  void motion(const Motion& m) override;
  void command(std::string_view text, std::uint64_t line) override;
  // After the program's last line.
  JobTime finish();

 private:
  // The words that change the controller's state before a line's move.
  void apply(const LineWords& words, bool axisWords, bool rapid, std::uint64_t line);
  void stop(StopCause cause, std::uint64_t line);

  MachineFigures machine_;
  PlannerModel planner_;
  // The controller's state as it starts: G0, no feed, power 0, laser off.
  bool rapid_ = true;
  std::optional<double> feed_;
  double power_ = 0;
  LaserState laser_ = LaserState::kOff;
  bool coolant_ = false;
  JobTime time_;
  bool unknown_ = false;
  // A stop is counted once a move follows it.
  std::optional<StopCause> pendingCause_;
  std::uint64_t pendingLine_ = 0;
};

// The time of a whole program held in memory, such as a test program that
// vemo-inspect writes; throws MalformedProgram.
JobTime programTime(std::string_view program, const MachineFigures& machine);

}  // namespace vemo::inspect
