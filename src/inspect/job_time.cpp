#include "inspect/job_time.h"

namespace vemo::inspect {

void JobTimer::stop(StopCause cause, std::uint64_t line) {
  if (planner_.emptyPlanner() && !pendingCause_) {
    pendingCause_ = cause;
    pendingLine_ = line;
  }
}

// In the order Grbl acts on a line: the feed, the power, the laser's
// state, the coolant; the motion comes after.
void JobTimer::apply(const LineWords& words, bool axisWords, bool rapid, std::uint64_t line) {
  if (words.feedMmPerMin && *words.feedMmPerMin > 0) {
    feed_ = words.feedMmPerMin;
    if (!time_.firstFeedMmPerMin) time_.firstFeedMmPerMin = feed_;
  }
  // With M3 in laser mode a line without axis words that changes between
  // G0 and G1 sets the laser anew, in step with the motion.
  const bool constantPowerChange =
      machine_.laserMode && laser_ == LaserState::kConstant && !axisWords && rapid != rapid_;
  const double power = words.power.value_or(power_);
  if (power != power_ || constantPowerChange) {
    if (laser_ != LaserState::kOff && !(machine_.laserMode && axisWords))
      stop(constantPowerChange  ? StopCause::kConstantPowerMode
           : machine_.laserMode ? StopCause::kPowerWithoutAxes
                                : StopCause::kPowerInSpindleMode,
           line);
    power_ = power;
  }
  if (words.laser && *words.laser != laser_) {
    stop(StopCause::kLaserOrCoolant, line);
    laser_ = *words.laser;
  }
  if (words.coolant && *words.coolant != coolant_) {
    stop(StopCause::kLaserOrCoolant, line);
    coolant_ = *words.coolant;
  }
  rapid_ = rapid;
}

void JobTimer::motion(const Motion& m) {
  apply(lineWords(m.text ? std::string_view(*m.text) : std::string_view()), true, m.rapid, m.line);
  if (!m.rapid && !feed_) {
    // The controller refuses the line.
    if (time_.firstMoveWithoutFeedLine == 0) time_.firstMoveWithoutFeedLine = m.line;
    unknown_ = true;
    return;
  }
  if (planner_.move(m.toX, m.toY, m.rapid, feed_.value_or(0))) {
    if (pendingCause_ && time_.stops++ == 0) {
      time_.firstStopLine = pendingLine_;
      time_.firstStopCause = *pendingCause_;
    }
    pendingCause_.reset();
  } else if (machine_.laserMode && laser_ == LaserState::kConstant) {
    stop(StopCause::kConstantPowerNoStep, m.line);
  }
}

void JobTimer::command(std::string_view text, std::uint64_t line) {
  const LineWords words = lineWords(text);
  apply(words, words.axisWords, words.rapid.value_or(rapid_), line);
  if (words.programEnd) {
    // The program's end waits for the last move, then turns the laser and
    // the coolant off and sets G1.
    planner_.emptyPlanner();
    laser_ = LaserState::kOff;
    coolant_ = false;
    rapid_ = false;
  }
}

JobTime JobTimer::finish() {
  planner_.emptyPlanner();
  time_.seconds = unknown_ ? std::nullopt : std::optional<double>(planner_.seconds());
  return time_;
}

JobTime programTime(std::string_view program, const MachineFigures& machine) {
  JobTimer timer(machine);
  ProgramReader reader({&timer});
  for (std::size_t end; !program.empty();
       program.remove_prefix(end == std::string_view::npos ? program.size() : end + 1)) {
    end = program.find('\n');
    reader.line(program.substr(0, end), end != std::string_view::npos);
  }
  reader.finish();
  return timer.finish();
}

}  // namespace vemo::inspect
