// The words of a program line that the job time depends on, read as Grbl
// reads a line: blanks skipped, letters in either case, comments in
// parentheses and after a semicolon left out, each word a letter and a
// number (an optional sign, digits and at most one point).
#pragma once

#include <optional>
#include <string_view>

namespace vemo::inspect {

enum class LaserState { kConstant, kDynamic, kOff };  // M3, M4, M5

struct LineWords {
  std::optional<double> feedMmPerMin;  // F
  std::optional<double> power;         // S
  std::optional<bool> rapid;           // G0 (true) or G1 (false)
  std::optional<LaserState> laser;
  std::optional<bool> coolant;  // M7 or M8 (on), M9 (off)
  bool programEnd = false;      // M2 or M30
  bool axisWords = false;       // X, Y or Z
};

// The words of `text`; the last of each kind counts. A letter without a
// number, and words the job time does not depend on, are passed over.
LineWords lineWords(std::string_view text);

}  // namespace vemo::inspect
