/*
 * Checks a program line by line against one fixed order of stages, from G90 through the header and
 * body to M2, and turns its moves into motions for the sinks. Position, G0 or G1 mode and row
 * state carry over between lines, so lines must be fed in order and finish() called last. Counts
 * and texts gather in text_, which finish() hands over. The first line that does not fit ends the
 * reading with MalformedProgram.
 */
#include "inspect/program_reader.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vemo::inspect {
namespace {

// The number forms the converter writes: fixed notation, no "+", no
// exponent, no "." without digits on both sides.
bool wellFormedNumber(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  std::size_t digitsStart = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == digitsStart) return false;
  if (i == text.size()) return true;
  if (text[i] != '.') return false;
  std::size_t fractionStart = ++i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  return i > fractionStart && i == text.size();
}

// Without a space the whole text is the word; a leading space gives an empty word, which callers
// then refuse.
std::string_view firstWord(std::string_view text) { return text.substr(0, text.find(' ')); }

}  // namespace

// Never returns, so the code after a failed check may rely on what was checked. The line at fault
// is already counted.
void ProgramReader::fail(const std::string& message) const { throw MalformedProgram(text_.lines, message); }

double ProgramReader::number(std::string_view word) const {
  std::string_view digits = word.substr(1);
  double value = 0;
  // The form is checked first because from_chars alone would accept "1e3" and stop quietly after
  // the 1 of "1x". A value too large for a double fails here as a bad number.
  if (!wellFormedNumber(digits) ||
      std::from_chars(digits.data(), digits.data() + digits.size(), value).ec != std::errc())
    fail("bad number " + quoted(word));
  if (std::fabs(value) > kFarthestMm) fail("coordinate beyond the reach of any machine (1000000 mm): " + quoted(word));
  return value;
}

void ProgramReader::lineTooLong() const {
  // One more than the lines counted, because the overlong line is refused before it is counted.
  throw MalformedProgram(text_.lines + 1, "line longer than " + std::to_string(kLongestLine) +
                                              " bytes, which no program of the converter writes");
}

void ProgramReader::emit(Motion::Source source, double toX, double toY, int power, const std::string* text) {
  Motion m{source, x_, y_, toX, toY, rapidMode_, rowStartPending_, alongRow_, power, text, text_.lines};
  // Cleared once copied into the motion, so a G1 line marks one row start and the X lines after it
  // none.
  rowStartPending_ = false;
  for (MotionSink* sink : sinks_) sink->motion(m);
  x_ = toX;
  y_ = toY;
}

void ProgramReader::command(std::string_view text) {
  for (MotionSink* sink : sinks_) sink->command(text, text_.lines);
}

void ProgramReader::line(std::string_view text, bool endsWithLineFeed) {
  if (text.size() > kLongestLine) lineTooLong();
  ++text_.lines;
  text_.bytes += text.size() + (endsWithLineFeed ? 1 : 0);
  // Unlike a line over kLongestLine, one too long for the controller's buffer is only counted, and
  // the first such line noted.
  if (text.size() + 1 > kControllerLineBuffer && text_.longLines++ == 0) text_.firstLongLine = text_.lines;
  auto expect = [&](std::string_view word, Stage next) {
    if (text != word) fail("expected " + std::string(word) + ", found " + quoted(text));
    stage_ = next;
    command(text);
  };
  switch (stage_) {
    case Stage::kG90:
      return expect("G90", Stage::kUnits);
    case Stage::kUnits:
      // G21 (units = mm) may follow G90, as the first line after it.
      stage_ = Stage::kHeaderRapid;
      if (text == "G21") {
        text_.millimetres = true;
        return;
      }
      // A line other than G21 is judged again as a header line. The stage has already moved on, so
      // a second G21 is refused as a wrong header move.
      [[fallthrough]];
    case Stage::kHeaderRapid:
      // The header's comments (header = yes) come before its first move.
      if (text.starts_with("(")) {
        // This also refuses a lone "(", so the size less 2 below cannot wrap round; "()" gives an
        // empty comment.
        if (!text.ends_with(")")) fail("a comment without its closing parenthesis: " + quoted(text));
        ++text_.comments;
        text_.headerComments.emplace_back(text.substr(1, text.size() - 2));
        return;
      }
      rapid(text, true);
      stage_ = Stage::kLaserMode;
      return;
    case Stage::kLaserMode:
      // Any text passes here, even an empty line; it is kept as written.
      text_.laserModeText = text;
      stage_ = Stage::kM8;
      command(text);
      return;
    case Stage::kM8:
      return expect("M8", Stage::kBody);
    case Stage::kBody:
      return bodyLine(text);
    case Stage::kM9:
      return expect("M9", Stage::kM2);
    case Stage::kM2:
      return expect("M2", Stage::kEnd);
    case Stage::kEnd:
      // Even an empty line after M2 is refused.
      fail("text after M2: " + quoted(text));
  }
}

void ProgramReader::bodyLine(std::string_view text) {
  if (text == "M5") {
    stage_ = Stage::kM9;
    command(text);
  } else if (text.starts_with("G1 ")) {
    rapidMode_ = false;
    // After a blank span the row goes on; after any other rapid move a row starts.
    rowStartPending_ = !alongRow_;
    // Cleared before the move is emitted, so that the G1 motion is not itself taken for a blank
    // crossing. A G1 after another G1, with no G0 between, also starts a row.
    alongRow_ = false;
    move(text.substr(3), true);
  } else if (text.starts_with("G0 ")) {
    rapid(text, false);
  } else if (text.starts_with("X")) {
    // A bare X line keeps the mode in force: after "G0 X0 Y1", "X1 S500" is a burning move with
    // rapid set, and starts no row.
    move(text, false);
  } else if (text.starts_with("(")) {
    if (!text.ends_with(")")) fail("a comment without its closing parenthesis: " + quoted(text));
    ++text_.comments;
    if (text.starts_with("(pass ")) ++text_.passComments;
  } else if (text.empty()) {
    fail("empty line");
  } else {
    fail("unknown word " + quoted(firstWord(text)));
  }
}

void ProgramReader::move(std::string_view words, bool rowStart) {
  std::string_view xWord = firstWord(words);
  if (!xWord.starts_with("X"))
    fail((rowStart ? "expected an X word after G1, found " : "unknown word ") + quoted(xWord));
  double x = number(xWord);
  if (xWord.size() == words.size()) fail(quoted(xWord) + " has no text after it (S0 or a power text)");
  std::string_view tail = words.substr(xWord.size() + 1);
  int power = -1;
  const std::string* text = &kOff_;
  // Laser off leaves the power at -1. Other texts are numbered as they first appear and compared
  // as a whole: S1000, S500, S1000 give 0, 1, 0.
  if (tail != kOff_) {
    std::size_t index = 0;
    while (index < text_.powerTexts.size() && text_.powerTexts[index] != tail) ++index;
    if (index == text_.powerTexts.size()) text_.powerTexts.emplace_back(tail);
    power = static_cast<int>(index);
    text = &text_.powerTexts[index];
  }
  emit(Motion::Source::kMove, x, y_, power, text);
}

// "G0 X.. Y..", followed in the header by a space and the speed text.
void ProgramReader::rapid(std::string_view text, bool header) {
  if (!text.starts_with("G0 ")) fail("expected G0 X.. Y.. and the speed text, found " + quoted(text));
  std::string_view rest = text.substr(3);
  std::string_view xWord = firstWord(rest);
  if (!xWord.starts_with("X")) fail("expected an X word after G0, found " + quoted(xWord));
  double x = number(xWord);
  // Along the row, across a blank span: with the laser set off, or (as
  // older programs have it) without.
  const bool laserOff = !header && rest.substr(xWord.size()) == " S0";
  if (xWord.size() == rest.size() || laserOff) {
    if (header) fail("expected a Y word after " + quoted(xWord));
    rapidMode_ = true;
    alongRow_ = true;
    // The Y stays as it was. A null text tells the sinks that the line had no S0.
    emit(Motion::Source::kRapid, x, y_, -1, laserOff ? &kOff_ : nullptr);
    return;
  }
  rest.remove_prefix(xWord.size() + 1);
  std::string_view yWord = firstWord(rest);
  if (!yWord.starts_with("Y")) fail("expected a Y word after " + quoted(xWord) + ", found " + quoted(yWord));
  double y = number(yWord);
  bool textFollows = yWord.size() < rest.size();
  std::string_view after = textFollows ? rest.substr(yWord.size() + 1) : std::string_view();
  rapidMode_ = true;
  if (header) {
    if (!textFollows) fail("expected a space and the speed text after " + quoted(yWord));
    // Copied out of the line before the motion is emitted, because the motion points at the stored
    // text.
    text_.speedText = after;
    emit(Motion::Source::kRapid, x, y, -1, &text_.speedText);
    return;
  }
  // Outside the header nothing may follow the Y word: "G0 X0 Y1 F5" fails on F5, and a trailing
  // space fails too.
  if (textFollows) {
    if (firstWord(after).empty()) fail("stray space after " + quoted(yWord));
    fail("unknown word " + quoted(firstWord(after)) + " after " + quoted(yWord));
  }
  // The next G1 therefore starts a new row.
  alongRow_ = false;
  emit(Motion::Source::kRapid, x, y, -1, nullptr);
}

ProgramText ProgramReader::finish() {
  if (text_.lines == 0) throw MalformedProgram(1, "the program is empty");
  const char* missing = nullptr;
  switch (stage_) {
    case Stage::kEnd:
      // Moves the result out, so the reader is spent after this call.
      return std::move(text_);
    case Stage::kBody:
      missing = "its trailer M5, M9, M2";
      break;
    case Stage::kM9:
      missing = "M9 and M2";
      break;
    case Stage::kM2:
      missing = "M2";
      break;
    default:
      missing = "the rest of its header";
  }
  // Names the line after the last one, where the missing text would have begun.
  throw MalformedProgram(text_.lines + 1, std::string("the program ends without ") + missing);
}

}  // namespace vemo::inspect
