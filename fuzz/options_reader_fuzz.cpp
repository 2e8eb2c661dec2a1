// The VemoOptions.cfg reader on any text. A problem names a line the text
// has; options read without a problem are within their bounds, and written
// back as key = value lines they read the same.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "settings/options.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// Plain decimals, as the file takes them: the float's own value, which
// reads back exactly.
std::string number(float value) {
  // Ample for a float in fixed notation: at most 39 digits before the point, or some 45 zeros
  // ahead of the digits of the smallest values. Widened to double, 0.1f is written as
  // 0.10000000149011612.
  char text[512];
  const auto end = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed).ptr;
  return std::string(text, end);
}

// The options as a file that sets each key the reading gave.
std::string written(const vemo::Options& o) {
  using vemo::OptionKey;
  // Keys that were not given are left out, because same() compares the given flags too: a default
  // written out would read back as given.
  std::string text;
  if (o.isGiven(OptionKey::kSweep))
    text += std::string("sweep = ") + (o.sweep == vemo::Sweep::kFull ? "full" : "trimmed") + "\n";
  if (o.isGiven(OptionKey::kDirection))
    text += std::string("direction = ") + (o.direction == vemo::Direction::kBoth ? "both" : "one-way") + "\n";
  if (o.isGiven(OptionKey::kReverseOffset)) text += "reverse offset = " + number(o.reverseOffsetMm) + "\n";
  // Relies on a given key having a value here, since the optional is dereferenced unchecked.
  if (o.isGiven(OptionKey::kSkipBlank)) text += "skip blank = " + number(*o.skipBlankMm) + "\n";
  if (o.isGiven(OptionKey::kMirror))
    text += std::string("mirror = ") +
            (o.mirror == vemo::Mirror::kX   ? "x"
             : o.mirror == vemo::Mirror::kY ? "y"
                                            : "none") +
            "\n";
  if (o.isGiven(OptionKey::kNegative)) text += std::string("negative = ") + (o.negative ? "yes" : "no") + "\n";
  if (o.isGiven(OptionKey::kPasses)) text += "passes = " + std::to_string(o.passes) + "\n";
  if (o.isGiven(OptionKey::kUnits)) text += std::string("units = ") + (o.unitsMm ? "mm" : "none") + "\n";
  if (o.isGiven(OptionKey::kHeader)) text += std::string("header = ") + (o.header ? "yes" : "no") + "\n";
  if (o.isGiven(OptionKey::kDpi)) text += std::string("dpi = ") + (o.dpiOfPicture ? "picture" : "settings") + "\n";
  return text;
}

bool same(const vemo::Options& a, const vemo::Options& b) {
  for (int i = 0; i < vemo::kOptionKeyCount; ++i)
    if (a.given[i] != b.given[i]) return false;
  // The floats must match exactly, without a tolerance. Zero and negative zero compare equal, so
  // the sign of a zero offset is checked apart from this.
  return a.sweep == b.sweep && a.direction == b.direction && a.reverseOffsetMm == b.reverseOffsetMm &&
         a.skipBlankMm == b.skipBlankMm && a.mirror == b.mirror && a.negative == b.negative && a.passes == b.passes &&
         a.unitsMm == b.unitsMm && a.header == b.header && a.dpiOfPicture == b.dpiOfPicture;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vemo::OptionsReading reading = vemo::parseOptions(text);
  if (reading.problem) {
    // Lines count from 1, and a last line without a newline counts too: "a\nb" has 2, "a\n" has 1,
    // and an empty text has 0, so there any problem fails.
    std::size_t lines = 0;
    for (char c : text) lines += c == '\n';
    if (!text.empty() && text.back() != '\n') ++lines;
    if (reading.problem->line == 0 || reading.problem->line > lines) fail("a problem on a line the text does not have");
    if (reading.problem->kind == vemo::OptionsProblem::kRepeatedKey &&
        !(reading.problem->firstLine > 0 && reading.problem->firstLine < reading.problem->line))
      fail("a repeated key first given nowhere before it");
    return 0;
  }
  const vemo::Options& o = reading.options;
  // Negating the accepted range also catches NaN, for which every ordered comparison is false; a
  // plain > 100 would let it through.
  if (!(std::fabs(o.reverseOffsetMm) <= 100)) fail("a reverse offset out of bounds");
  if (o.skipBlankMm && !(*o.skipBlankMm >= 0 && *o.skipBlankMm <= 10000)) fail("a skip blank out of bounds");
  if (o.passes < 1 || o.passes > 100) fail("passes out of bounds");
  if (std::signbit(o.reverseOffsetMm) && o.reverseOffsetMm == 0) fail("a negative zero offset");
  // Shows both that the reader accepts its own values in plain form and that none of them changes
  // on a second reading.
  const vemo::OptionsReading again = vemo::parseOptions(written(o));
  if (again.problem || !same(again.options, o)) fail("the options written back read otherwise");
  return 0;
}
