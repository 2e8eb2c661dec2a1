// The strict reader of the converter's machine programs.
//
// The dialect, line by line (every line ends with a line feed; the last one
// may lack it):
//
//   G90
//   G21                                     optional (units = mm)
//   (<comment>) ...                         optional (header = yes)
//   G0 X<number> Y<number> <speed text>     the speed text is the rest of the line
//   <laser mode text>                       any line
//   M8
//   then any sequence of
//     G1 X<number> <text>                   a feed move; G1 stays in force
//     X<number> <text>                      a move in the motion mode in force
//     G0 X<number> Y<number>                a rapid move; G0 stays in force
//     G0 X<number> S0                       a rapid move along the row (a blank span crossed)
//     G0 X<number>                          the same in programs of earlier versions
//     (<comment>)                           such as "(pass 2 of 3)"
//   M5
//   M9
//   M2
//
// A move's text is "S0" (laser off) or any other text, which is taken as the
// power text of a burning move. The speed, laser mode and power texts are
// whatever the settings said, so the reader learns them instead of looking
// for S or F words. A number is an optional "-", digits, and optionally "."
// and more digits. Anything else stops the reading with its line number.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "settings/quoted.h"
#include "settings/settings.h"

namespace vemo::inspect {

// One move of the head, in program order.
struct Motion {
  enum class Source { kRapid, kMove };  // a G0 line (the header's too), or an X move
  Source source;
  double fromX, fromY, toX, toY;
  bool rapid;     // G0 in force
  bool rowStart;  // the move on a "G1 " line that starts a row
  bool alongRow;  // a rapid move without a Y word: across a blank span of the row
  int power;      // -1 for "S0", else the index of the move's power text
  // The text the line carries, if any (speed, "S0" or power); valid only
  // while the sinks are called.
  const std::string* text;
  std::uint64_t line;
};

class MotionSink {
 public:
  virtual ~MotionSink() = default;
  virtual void motion(const Motion& m) = 0;
  // A line that moves nothing but that a controller acts on: G90, the
  // laser mode line, M8, M5, M9 and M2, as they stand (comment lines are
  // not passed on: a controller skips them).
  virtual void command(std::string_view /*text*/, std::uint64_t /*line*/) {}
};

// What the text itself shows, besides the moves.
struct ProgramText {
  std::uint64_t lines = 0;
  std::uint64_t bytes = 0;
  std::string speedText;
  std::string laserModeText;
  std::vector<std::string> powerTexts;  // in order of first use
  // Comment lines, and those of them that name a pass ("(pass 2 of 3)").
  std::uint64_t comments = 0;
  std::uint64_t passComments = 0;
  // G21 after G90 (units = mm), and the comments before the first move
  // (header = yes), without their parentheses.
  bool millimetres = false;
  std::vector<std::string> headerComments;
  // Lines that with their line feed do not fit an 80-byte line buffer.
  std::uint64_t longLines = 0;
  std::uint64_t firstLongLine = 0;
};

inline constexpr std::size_t kControllerLineBuffer = 80;

// The farthest coordinate a program may name, either way from 0: no machine
// reaches a kilometre.
inline constexpr double kFarthestMm = 1e6;

// The longest line a program of the converter can hold: a move's words and
// a setting text as long as a settings file can be.
inline constexpr std::size_t kLongestLine = kMostSettingsFileBytes + 64;

class MalformedProgram : public std::runtime_error {
 public:
  MalformedProgram(std::uint64_t line, const std::string& message)
      : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line) {}
  std::uint64_t line() const { return line_; }

 private:
  std::uint64_t line_;
};

// Fed one line at a time (without its line feed); throws MalformedProgram.
class ProgramReader {
 public:
  explicit ProgramReader(std::vector<MotionSink*> sinks) : sinks_(std::move(sinks)) {}
  void line(std::string_view text, bool endsWithLineFeed);
  // Refuses the next line, which runs on past kLongestLine before its end.
  [[noreturn]] void lineTooLong() const;
  // Checks that the program is complete and returns what its text showed.
  ProgramText finish();

 private:
  enum class Stage { kG90, kUnits, kHeaderRapid, kLaserMode, kM8, kBody, kM9, kM2, kEnd };
  void bodyLine(std::string_view text);
  void move(std::string_view words, bool rowStart);
  void rapid(std::string_view words, bool header);
  void emit(Motion::Source source, double toX, double toY, int power, const std::string* text);
  void command(std::string_view text);
  [[noreturn]] void fail(const std::string& message) const;
  double number(std::string_view word) const;

  std::vector<MotionSink*> sinks_;
  ProgramText text_;
  Stage stage_ = Stage::kG90;
  bool rapidMode_ = true;
  bool rowStartPending_ = false;
  bool alongRow_ = false;  // the last rapid move crossed a blank span
  double x_ = 0, y_ = 0;   // the head is taken to start at X0 Y0
  const std::string kOff_ = "S0";
};

}  // namespace vemo::inspect
