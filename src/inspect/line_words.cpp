/*
 * Breaks one program line into the words that matter for timing. The text is first reduced to bare
 * upper-case characters, then read as letter and number pairs, each of which may set a field of
 * LineWords. Fields without a word stay as they were, so the caller can keep its own state for
 * them.
 */
#include "inspect/line_words.h"

#include <charconv>
#include <string>

namespace vemo::inspect {
namespace {

// The line as Grbl's parser sees it: upper case, without blanks or
// comments.
std::string parsed(std::string_view text) {
  std::string out;
  bool inComment = false;
  for (char c : text) {
    if (inComment) {
      // The closing bracket is dropped too; an unclosed comment swallows the rest.
      inComment = c != ')';
    } else if (c == '(') {
      inComment = true;
    } else if (c == ';') {
      break;
    } else if (c != ' ' && c != '\t') {
      out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
  }
  return out;
}

// The number at `at` (advanced past it), as Grbl's number reader takes it.
std::optional<double> number(const std::string& line, std::size_t& at) {
  const std::size_t start = at;
  if (at < line.size() && (line[at] == '-' || line[at] == '+')) ++at;
  bool digits = false, point = false;
  for (; at < line.size(); ++at) {
    if (line[at] >= '0' && line[at] <= '9') {
      digits = true;
    } else if (line[at] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return std::nullopt;
  // from_chars takes no leading plus sign, so it is skipped.
  const char* begin = line.data() + start + (line[start] == '+' ? 1 : 0);
  double value = 0;
  std::from_chars(begin, line.data() + at, value, std::chars_format::fixed);
  return value;
}

}  // namespace

LineWords lineWords(std::string_view text) {
  LineWords words;
  const std::string line = parsed(text);
  for (std::size_t at = 0; at < line.size();) {
    const char letter = line[at++];
    const std::optional<double> value = number(line, at);
    // A letter without a number is ignored; at has already moved on, so the loop still ends.
    if (!value) continue;
    switch (letter) {
      case 'F':
        // A repeated word overwrites the earlier one.
        words.feedMmPerMin = value;
        break;
      case 'S':
        words.power = value;
        break;
      case 'X':
      case 'Y':
      case 'Z':
        words.axisWords = true;
        break;
      case 'G':
        // G90 and other codes leave rapid unset; "G1X1.3S0" gives rapid false, axisWords true and
        // power 0.
        if (*value == 0 || *value == 1) words.rapid = *value == 0;
        break;
      case 'M':
        if (*value == 3) words.laser = LaserState::kConstant;
        if (*value == 4) words.laser = LaserState::kDynamic;
        if (*value == 5) words.laser = LaserState::kOff;
        if (*value == 7 || *value == 8) words.coolant = true;
        if (*value == 9) words.coolant = false;
        if (*value == 2 || *value == 30) words.programEnd = true;
        break;
      default:
        break;
    }
  }
  return words;
}

}  // namespace vemo::inspect
