// How long a machine takes to run a program.
//
// The head moves at the program's feed rate, the F word of its copied texts
// (the speed text, and a power text that carries one), in millimetres per
// minute. Rapid moves go at the machine's rapid rate, which the program
// does not hold: a stated one, else the feed rate. Moves that follow each other in the same
// direction and motion mode form one stroke, as a controller's planner runs
// them without stopping (a whole sweep is one stroke; a burning move that
// goes back is a stroke of its own). Every stroke starts and ends at rest and
// accelerates and brakes at the stated acceleration.
#pragma once

#include <optional>
#include <string_view>

#include "inspect/program_reader.h"

namespace vemo::inspect {

// A common hobby machine's acceleration, in mm/s^2.
inline constexpr double kDefaultAccelerationMmPerS2 = 500;

// The time to cover `lengthMm` from rest to rest: accelerate, cruise at
// `speedMmPerS` if the stroke is long enough to reach it, brake.
double strokeSeconds(double lengthMm, double speedMmPerS, double accelerationMmPerS2);

// The value of the first F word (an F directly followed by a decimal number)
// in a text.
std::optional<double> feedWord(std::string_view text);

class JobTimer : public MotionSink {
 public:
  JobTimer(double accelerationMmPerS2, std::optional<double> rapidMmPerMin)
      : acceleration_(accelerationMmPerS2), rapidRate_(rapidMmPerMin) {}
  void motion(const Motion& m) override;

  // Nothing when a move comes before any feed rate.
  std::optional<double> seconds();
  // The feed rate the program first sets, in mm/min.
  std::optional<double> firstFeedMmPerMin() const { return firstFeed_; }
  // The first G1 move that runs before any F word, 0 if none.
  std::uint64_t firstMoveWithoutFeedLine() const { return noFeedLine_; }

 private:
  void endStroke();

  double acceleration_;
  std::optional<double> rapidRate_;
  std::optional<double> feed_, firstFeed_;
  bool unknown_ = false;
  std::uint64_t noFeedLine_ = 0;
  double total_ = 0;
  // The stroke being gathered.
  double strokeMm_ = 0, dirX_ = 0, dirY_ = 0, strokeRate_ = 0;  // rate in mm/min
};

}  // namespace vemo::inspect
