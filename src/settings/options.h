// VemoOptions.cfg: the optional second settings file, of "key = value"
// lines, for what the nine values of Vemo.cfg cannot carry. Without it a
// run is exactly as it always was.
//
//   ' shorter jobs
//   sweep = trimmed          full | trimmed
//   direction = both         one-way | both
//   reverse offset = 0.05    mm, added to the X of right-to-left rows
//   skip blank = 5           mm: blank spans longer than this are crossed rapidly
//   mirror = x               none | x | y
//   negative = yes           no | yes
//   passes = 2               1 to 100
//   ' what the program says of itself
//   units = mm               none | mm: G21 after G90
//   header = yes             no | yes: comment lines naming what the program was made from
//   dpi = picture            settings | picture: the resolution the picture records
//
// Keys and words are read without regard to letter case; blanks around
// keys and values do not count, nor do blank lines and everything from an
// apostrophe to the end of its line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.h"

namespace vemo {

enum class Sweep { kFull, kTrimmed };
enum class Direction { kOneWay, kBoth };
enum class Mirror { kNone, kX, kY };

// The keys, in the order the console lists them.
enum class OptionKey {
  kSweep,
  kDirection,
  kReverseOffset,
  kSkipBlank,
  kMirror,
  kNegative,
  kPasses,
  kUnits,
  kHeader,
  kDpi
};
inline constexpr int kOptionKeyCount = 10;

struct Options {
  Sweep sweep = Sweep::kFull;
  Direction direction = Direction::kOneWay;
  float reverseOffsetMm = 0;
  std::optional<float> skipBlankMm;  // no span is skipped without it
  Mirror mirror = Mirror::kNone;
  bool negative = false;
  int passes = 1;
  bool unitsMm = false;              // G21 after G90
  bool header = false;               // comment lines after G90
  bool dpiOfPicture = false;         // the picture's resolution in place of Vemo.cfg's
  bool given[kOptionKeyCount] = {};  // which keys the file sets

  bool isGiven(OptionKey key) const { return given[static_cast<int>(key)]; }
  // Whether the rows are written as always: every row swept in full from
  // X0, one way, without skips (mirror, negative and passes aside).
  bool plainRows() const { return sweep == Sweep::kFull && direction == Direction::kOneWay && !skipBlankMm; }
  // Whether the program is the one of a run without the file.
  bool asWithoutFile() const { return plainRows() && mirror == Mirror::kNone && !negative && passes == 1; }
};

inline constexpr const char* kOptionsFileName = "VemoOptions.cfg";

// What is wrong with an options file, and the key as the file writes it.
struct OptionsProblem {
  enum Kind { kUnreadable, kUnknownKey, kBadValue, kRepeatedKey };
  Kind kind;
  std::string key;
  std::uint32_t line = 0;       // the file's line, from 1
  std::string value{};          // the value as written, for kBadValue
  bool hasValue = false;        // the line has an "=" (kBadValue)
  std::uint32_t firstLine = 0;  // where a repeated key was first given
  FileProblem file{};           // why the file cannot be read (kUnreadable)
};

struct OptionsReading {
  Options options;
  std::optional<OptionsProblem> problem;
};

// Reads the options from the text of an options file.
OptionsReading parseOptions(std::string_view text);

// Reads the options file at `path`: nothing when there is none; a problem
// of kind kUnreadable when it is there but cannot be read (a folder, no
// permission).
std::optional<OptionsReading> readOptionsFile(const char* path);

// The values a key takes, as messages say them ("full or trimmed").
const char* optionValues(OptionKey key);

// The key a line of the file names, whatever its case and blanks.
std::optional<OptionKey> optionKeyNamed(std::string_view written);

}  // namespace vemo
