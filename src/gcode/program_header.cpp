/*
 * Builds the lines a program says of itself: programHead() joins G21 and the fact lines,
 * optionLines() adds the options, and commentLine() turns a text into one line that fits. A fact
 * line that is too long is cut, while the options are spread over several lines. Picture names and
 * machine commands get into the head only through commentLine(), which replaces the bytes a
 * comment must not hold.
 */
#include "gcode/program_header.h"

#include <vector>

#include "gcode/scan_geometry.h"
#include "numtext/numtext.h"

namespace vemo {
namespace {

std::string size(std::uint32_t width, std::uint32_t height, float dpi) {
  return formatSingle(reportedSizeMm(width, dpi)) + " x " + formatSingle(reportedSizeMm(height, dpi)) + " mm";
}

std::string millimetres(float value) { return formatSingle(value) + " mm"; }

// The options that shape the program, as the console names them.
std::vector<std::string> optionWords(const Options& o) {
  // Only options for which isGiven() holds are listed, in this fixed order whatever the order they
  // were written in.
  std::vector<std::string> words;
  if (o.isGiven(OptionKey::kSweep)) words.push_back(o.sweep == Sweep::kFull ? "sweep full" : "sweep trimmed");
  if (o.isGiven(OptionKey::kDirection))
    words.push_back(o.direction == Direction::kBoth ? "direction both" : "direction one-way");
  if (o.isGiven(OptionKey::kReverseOffset)) words.push_back("reverse offset " + millimetres(o.reverseOffsetMm));
  if (o.isGiven(OptionKey::kSkipBlank)) words.push_back("skip blank " + millimetres(*o.skipBlankMm));
  if (o.isGiven(OptionKey::kMirror))
    words.push_back(o.mirror == Mirror::kX ? "mirror x" : o.mirror == Mirror::kY ? "mirror y" : "mirror none");
  if (o.isGiven(OptionKey::kNegative)) words.push_back(o.negative ? "negative yes" : "negative no");
  if (o.isGiven(OptionKey::kPasses)) words.push_back("passes " + std::to_string(o.passes));
  if (o.isGiven(OptionKey::kUnits)) words.push_back(o.unitsMm ? "units mm" : "units none");
  if (o.isGiven(OptionKey::kDpi)) words.push_back(o.dpiOfPicture ? "dpi picture" : "dpi settings");
  return words;
}

// "(options: a, b, ...)" lines, as many as the words take.
std::string optionLines(const Options& o) {
  const std::vector<std::string> words = optionWords(o);
  if (words.empty()) return commentLine("options: none");
  std::string out, line = "options:";
  const std::size_t room = kLongestCommentLine - 3;  // "(", ")" and the line feed
  for (std::size_t k = 0; k < words.size(); ++k) {
    const std::string word = " " + words[k] + (k + 1 < words.size() ? "," : "");
    // Each word brings its leading space and comma. After "options: sweep trimmed, direction both,
    // reverse offset -0.05 mm," (64 characters), " skip blank 10 mm," adds 18; 82 is over the room
    // of 77, so a new line starts and the comma stays at the end of the old one.
    if (line.size() + word.size() > room && !line.empty()) {
      out += commentLine(line);
      line.clear();
    }
    line += line.empty() ? word.substr(1) : word;
  }
  return out + commentLine(line);
}

}  // namespace

std::string commentLine(std::string_view text) {
  constexpr std::size_t kRoom = kLongestCommentLine - 3;
  std::string safe;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    safe.push_back(c == '(' ? '[' : c == ')' ? ']' : byte < 0x20 || byte >= 0x7f ? '?' : c);
  }
  // 74 characters and three dots make 77; the parentheses and the line feed bring the line to 80.
  if (safe.size() > kRoom) safe = safe.substr(0, kRoom - 3) + "...";
  return "(" + safe + ")\n";
}

std::string programHead(const Settings& s, const Options& o, const HeaderFacts& facts) {
  std::string head;
  if (o.unitsMm) head += "G21\n";
  // G21 is added before this return because units = mm works without header = yes.
  if (!o.header) return head;
  head += commentLine("made by vemo " + facts.version);
  head += commentLine("picture " + facts.pictureName + ", " + std::to_string(facts.width) + " x " +
                      std::to_string(facts.height) + " pixels");
  head += commentLine(formatSingle(s.dpi) + " dpi: a pixel is " + millimetres(pixelPitchMm(s.dpi)));
  // Overscan widens both sides in X only, so the height below stays as it is: 30.01 mm with 3 mm
  // of overscan becomes 36.01 mm.
  const float withOverscan =
      static_cast<float>(2 * static_cast<long double>(s.overscanMm) + reportedSizeMm(facts.width, s.dpi));
  head +=
      commentLine("area " + size(facts.width, facts.height, s.dpi) + ", " + formatSingle(withOverscan) + " x " +
                  formatSingle(reportedSizeMm(facts.height, s.dpi)) + " mm with overscan " + millimetres(s.overscanMm));
  head += commentLine("X compensation " + millimetres(s.xCompensationMm) + ", Y compensation " +
                      std::to_string(int{s.yCompensationLines}) + (s.yCompensationLines == 1 ? " row" : " rows"));
  head += commentLine("laser mode " + s.laserModeCommand + ", power " + s.powerCommand + ", speed " + s.speedCommand);
  return head + optionLines(o);
}

}  // namespace vemo
