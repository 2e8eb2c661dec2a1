/*
 * Turns the text of "key = value" lines into an Options value, or into the first problem met.
 * readOptionsFile opens the path, refuses what is not a regular file or is too long, and hands the
 * text to parseOptions. That cuts the text into lines, drops remarks, finds the key through
 * keyNamed and lets setOption check and store the value. A key's number in OptionKey ties the
 * steps together: it indexes the names, the value descriptions, the given flags and the lines on
 * which keys were given.
 */
#include "settings/options.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>

namespace vemo {
namespace {

// Indexed by OptionKey, as kValues is: a new key needs its entry in both at the enum's position,
// since keyNamed casts the index back. Names must stand as normalKey leaves text, in lower case
// with single spaces, or they never match.
constexpr const char* kNames[kOptionKeyCount] = {"sweep",    "direction", "reverse offset", "skip blank", "mirror",
                                                 "negative", "passes",    "units",          "header",     "dpi"};
constexpr const char* kValues[kOptionKeyCount] = {
    "full or trimmed", "one-way or both",    "a number of mm from -100 to 100", "a number of mm from 0 to 10000",
    "none, x or y",    "no or yes",          "a whole number from 1 to 100",    "none or mm",
    "no or yes",       "settings or picture"};

// Limits that keep every coordinate of the program within reach of any
// machine: a lag correction is a fraction of a millimetre, a skipped span
// shorter than a board.
constexpr float kLargestReverseOffsetMm = 100;
constexpr float kLargestSkipBlankMm = 10000;
constexpr int kMostPasses = 100;

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Lower case, each run of blanks one space: "Reverse  Offset" is
// "reverse offset".
std::string normalKey(std::string_view key) {
  // Blanks at the front leave nothing, but a run at the end leaves one space, so parseOptions
  // trims the text before it comes here.
  std::string out;
  for (char c : key) {
    if (blank(c)) {
      if (!out.empty() && out.back() != ' ') out.push_back(' ');
    } else {
      out.push_back(lower(c));
    }
  }
  return out;
}

std::optional<OptionKey> keyNamed(const std::string& name) {
  for (int i = 0; i < kOptionKeyCount; ++i)
    if (name == kNames[i]) return static_cast<OptionKey>(i);
  return std::nullopt;
}

// A plain decimal number: an optional sign, digits with at most one ".",
// at least one digit, nothing else.
std::optional<float> decimal(std::string_view text) {
  // The characters are checked first because from_chars would also take "1e-3", "nan" and "inf".
  // An empty text or a lone sign leaves no digits and is refused here, so text.front() below has a
  // character to read.
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789.") != std::string_view::npos ||
      digits.find('.') != digits.rfind('.') || digits == ".")
    return std::nullopt;
  // from_chars takes a minus sign but no plus sign.
  if (text.front() == '+') text.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  auto single = static_cast<float>(value);
  if (single == 0) single = 0;  // "-0" is 0, and is shown so
  return std::isfinite(single) ? std::optional<float>(single) : std::nullopt;
}

// Sets the option from its value; false when the value is not one it takes.
bool setOption(Options& options, OptionKey key, std::string_view value) {
  // Word values are compared in this form, while the numbers are read from `value` itself. Each
  // case checks before it assigns, so a refused value leaves the option as it was.
  const std::string word = normalKey(value);
  switch (key) {
    case OptionKey::kSweep:
      if (word != "full" && word != "trimmed") return false;
      options.sweep = word == "full" ? Sweep::kFull : Sweep::kTrimmed;
      return true;
    case OptionKey::kDirection:
      if (word != "one-way" && word != "both") return false;
      options.direction = word == "both" ? Direction::kBoth : Direction::kOneWay;
      return true;
    case OptionKey::kReverseOffset: {
      std::optional<float> mm = decimal(value);
      if (!mm || std::fabs(*mm) > kLargestReverseOffsetMm) return false;
      options.reverseOffsetMm = *mm;
      return true;
    }
    case OptionKey::kSkipBlank: {
      std::optional<float> mm = decimal(value);
      // 0 is taken, and is not the same as no value: with it plainRows() is false.
      if (!mm || *mm < 0 || *mm > kLargestSkipBlankMm) return false;
      options.skipBlankMm = *mm;
      return true;
    }
    case OptionKey::kMirror:
      if (word != "none" && word != "x" && word != "y") return false;
      options.mirror = word == "x" ? Mirror::kX : word == "y" ? Mirror::kY : Mirror::kNone;
      return true;
    case OptionKey::kNegative:
      if (word != "yes" && word != "no") return false;
      options.negative = word == "yes";
      return true;
    case OptionKey::kUnits:
      if (word != "none" && word != "mm") return false;
      options.unitsMm = word == "mm";
      return true;
    case OptionKey::kHeader:
      if (word != "yes" && word != "no") return false;
      options.header = word == "yes";
      return true;
    case OptionKey::kDpi:
      if (word != "settings" && word != "picture") return false;
      options.dpiOfPicture = word == "picture";
      return true;
    case OptionKey::kPasses: {
      int passes = 0;
      // from_chars stops at the first character that is no digit: "2.5" gives 2 with `end` short
      // of the text, and is refused. "+2" fails at once.
      auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), passes);
      if (value.empty() || value.front() == '-' || error != std::errc() || end != value.data() + value.size() ||
          passes < 1 || passes > kMostPasses)
        return false;
      options.passes = passes;
      return true;
    }
  }
  return false;
}

}  // namespace

const char* optionValues(OptionKey key) { return kValues[static_cast<int>(key)]; }

std::optional<OptionKey> optionKeyNamed(std::string_view written) { return keyNamed(normalKey(written)); }

OptionsReading parseOptions(std::string_view text) {
  OptionsReading reading;
  std::uint32_t givenOn[kOptionKeyCount] = {};
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark, as editors save it
  // The number goes up for blank and remark lines too, so it is the line an editor shows. The
  // first problem ends the loop; options set before it stay in the reading.
  for (std::uint32_t number = 1; !text.empty() && !reading.problem; ++number) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // trimmed() does not take a carriage return for a blank, so it would stay at the end of the
    // value.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The remark goes before the "=" is looked for, so an "=" inside a remark does not count.
    line = trimmed(line.substr(0, line.find('\'')));
    if (line.empty()) continue;
    const std::size_t equals = line.find('=');
    const std::string_view written = trimmed(line.substr(0, equals));
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : trimmed(line.substr(equals + 1));
    const std::optional<OptionKey> key = keyNamed(normalKey(written));
    // Filled in as an unknown key; the branches below change the kind where the key is known.
    OptionsProblem problem{OptionsProblem::kUnknownKey, std::string(written)};
    problem.line = number;
    // Repetition is tested before the value, so a second "sweep" is reported as repeated even if
    // its value is bad too. "sweep" and "sweep =" are both bad values, told apart by hasValue.
    if (!key) {
      reading.problem = problem;
    } else if (reading.options.isGiven(*key)) {
      problem.kind = OptionsProblem::kRepeatedKey;
      problem.firstLine = givenOn[static_cast<int>(*key)];
      reading.problem = problem;
    } else if (equals == std::string_view::npos || !setOption(reading.options, *key, value)) {
      problem.kind = OptionsProblem::kBadValue;
      problem.value = std::string(value);
      problem.hasValue = equals != std::string_view::npos;
      reading.problem = problem;
    } else {
      reading.options.given[static_cast<int>(*key)] = true;
      givenOn[static_cast<int>(*key)] = number;
    }
  }
  return reading;
}

std::optional<OptionsReading> readOptionsFile(const char* path) {
  struct stat info;
  // lstat sees a link itself, not its target. Its other errors are passed over here, for open to
  // meet and report.
  if (::lstat(path, &info) != 0 && errno == ENOENT) return std::nullopt;
  const auto unreadable = [](FileProblem::Kind kind, int error) {
    OptionsProblem problem{OptionsProblem::kUnreadable, ""};
    problem.file = {kind, error};
    return OptionsReading{{}, problem};
  };
  // Without waiting: opening a FIFO that has no writer would wait for ever.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // A link to nothing is no options file either.
    if (errno == ENOENT) return std::nullopt;
    return unreadable(FileProblem::kSystem, errno);
  }
  // A folder holds no lines; a FIFO or a device may never end.
  const bool statted = ::fstat(fd, &info) == 0;
  // Kept at once, as close may change errno.
  const int statError = errno;
  if (!statted || !S_ISREG(info.st_mode)) {
    ::close(fd);
    if (!statted) return unreadable(FileProblem::kSystem, statError);
    // Opening a folder just to read it succeeds, so the error has to be supplied here.
    if (S_ISDIR(info.st_mode)) return unreadable(FileProblem::kSystem, EISDIR);
    return unreadable(FileProblem::kNotRegular, 0);
  }
  std::string text;
  char block[4096];
  ssize_t got = 0;
  int readError = 0;
  // The bound is tested before each read, so the text outgrows it by at most one block. A file of
  // exactly the bound still gets the read that returns 0 and is accepted.
  while (text.size() <= kMostSettingsFileBytes && (got = ::read(fd, block, sizeof block)) != 0) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      readError = errno;
      break;
    }
    text.append(block, static_cast<std::size_t>(got));
  }
  ::close(fd);
  // A negative `got` can only come from the break above: an interrupted read is tried again.
  if (got < 0) return unreadable(FileProblem::kSystem, readError);
  if (text.size() > kMostSettingsFileBytes) return unreadable(FileProblem::kTooLong, 0);
  return parseOptions(text);
}

}  // namespace vemo
