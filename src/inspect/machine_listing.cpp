/*
 * Turns the text of a settings listing into machine figures, starting from the assumed machine and
 * overwriting a figure for each used setting found. A line goes through settingOf, which splits it
 * into number and value, then numberOf, which reads the value strictly, then take, which checks
 * the range and stores it. The first bad value of a used setting ends the reading with an
 * exception that names its line. The file reader only fetches the text, within a size limit, and
 * hands it on.
 */
#include "inspect/machine_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "settings/quoted.h"

namespace vemo::inspect {
namespace {

// The settings the job time takes, in the order the listing lists them.
constexpr int kUsed[] = {1, 11, 32, 100, 101, 110, 111, 120, 121};

// The value is a view into the listing's text and must not outlive it.
struct Setting {
  int number;
  std::string_view value;  // up to the end of the line
};

// The first "$N=" of a line, if any.
std::optional<Setting> settingOf(std::string_view line) {
  // A "$" that starts no setting is stepped over and the search goes on behind it, so a prompt or
  // an echoed "$$" earlier in the line does no harm.
  for (std::size_t at = line.find('$'); at != std::string_view::npos; at = line.find('$', at + 1)) {
    std::size_t end = at + 1;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    // At least one digit and an "=" directly after the digits are required: "$N0=G21" and "$120 =
    // 5" are no settings.
    if (end == at + 1 || end >= line.size() || line[end] != '=') continue;
    int number = 0;
    // The result needs no check: a number too large for an int leaves 0 here, which is not in
    // kUsed, so the line is passed over.
    std::from_chars(line.data() + at + 1, line.data() + end, number);
    return Setting{number, line.substr(end + 1)};
  }
  return std::nullopt;
}

// A decimal number, followed by nothing, blanks or a description in
// parentheses.
std::optional<double> numberOf(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  std::size_t end = value.starts_with('-') || value.starts_with('+') ? 1 : 0;
  std::size_t digits = 0;
  bool point = false;
  for (; end < value.size(); ++end) {
    if (value[end] >= '0' && value[end] <= '9') {
      ++digits;
    } else if (value[end] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // Anything else right behind the digits refuses the whole value, so "6000mm" is not quietly read
  // as 6000.
  if (digits == 0 || (end < value.size() && value[end] != ' ' && value[end] != '\t' && value[end] != '('))
    return std::nullopt;
  // std::from_chars takes a leading minus but no plus, so the plus is stepped over.
  const char* begin = value.data() + (value.starts_with('+') ? 1 : 0);
  double number = 0;
  auto [stop, error] = std::from_chars(begin, value.data() + end, number, std::chars_format::fixed);
  if (error != std::errc() || !std::isfinite(number)) return std::nullopt;
  return number == 0 ? 0 : number;  // -0 is 0
}

// Sets the figure of a setting; the values it takes, for the message,
// when `number` is not one of them.
const char* take(MachineFigures& figures, int setting, double number) {
  const bool whole = number == std::floor(number);
  switch (setting) {
    case 1:
      // The range is checked before the cast, so the conversion to int is exact.
      if (!whole || number < 0 || number > 255) return "a whole number of ms from 0 to 255";
      figures.idleLockMs = static_cast<int>(number);
      return nullptr;
    case 11:
      if (number < 0) return "a number of mm not below 0";
      figures.junctionDeviationMm = number;
      return nullptr;
    case 32:
      if (number != 0 && number != 1) return "0 or 1";
      figures.laserMode = number == 1;
      return nullptr;
    default:
      break;
  }
  // The six settings left are rates, accelerations and steps per mm, and 0 is refused for them as
  // well as anything below.
  if (number <= 0)
    return setting >= 120   ? "a number of mm/s^2 above 0"
           : setting >= 110 ? "a number of mm/min above 0"
                            : "a number of steps/mm above 0";
  // The last digit gives the axis: 100, 110 and 120 are X, while 101, 111 and 121 are Y.
  const Axis axis = setting % 10 == 0 ? kX : kY;
  if (setting >= 120) {
    figures.accelerationMmPerS2[axis] = number;
  } else if (setting >= 110) {
    figures.maxRateMmPerMin[axis] = number;
  } else {
    figures.stepsPerMm[axis] = number;
  }
  return nullptr;
}

// Where a setting stands in kUsed; -1 for one the job time does not take.
int usedAt(int setting) {
  for (std::size_t k = 0; k < std::size(kUsed); ++k)
    if (kUsed[k] == setting) return static_cast<int>(k);
  return -1;
}

}  // namespace

MachineListing readMachineListing(std::string_view text) {
  MachineListing listing{kAssumedMachine, {}};
  bool listed[std::size(kUsed)] = {};
  for (std::uint32_t number = 1; !text.empty(); ++number) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its newline; then the rest of the text is used up, which ends the
    // loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::optional<Setting> setting = settingOf(line);
    if (!setting || usedAt(setting->number) < 0) continue;
    std::string name = "$";
    name += std::to_string(setting->number);
    std::string_view written = setting->value;
    while (written.starts_with(' ') || written.starts_with('\t')) written.remove_prefix(1);
    // For the messages only: the value up to the first blank or parenthesis, so "0 (x max rate,
    // mm/min)" is quoted as "0".
    written = written.substr(0, written.find_first_of(" \t("));
    const std::optional<double> value = numberOf(setting->value);
    if (!value) throw UnusableListing(number, name + " is not a number: " + quoted(written));
    if (const char* takes = take(listing.figures, setting->number, *value))
      throw UnusableListing(number, name + " must be " + takes + ", not " + quoted(written));
    listed[usedAt(setting->number)] = true;
  }
  bool any = false;
  for (std::size_t k = 0; k < std::size(kUsed); ++k) {
    any = any || listed[k];
    // Walking kUsed, not the lines, keeps the unlisted numbers in ascending order however the
    // listing is sorted.
    if (!listed[k]) listing.unlisted.push_back(kUsed[k]);
  }
  if (!any)
    throw UnusableListing(0,
                          "lists none of the settings the job time takes ($1 $11 $32 $100 $101 $110 $111 $120 $121): "
                          "not a listing of \"$$\"");
  return listing;
}

MachineListing readMachineListingFile(const std::string& path) {
  const std::string tooLong =
      "longer than " + std::to_string(kMostListingBytes / 1024) + " KiB, which no listing takes";
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe, and
  // O_NOCTTY keeps a terminal from becoming the controlling one. Both kinds are refused below by
  // their type.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw UnreadableListing("cannot open " + path + ": " + std::strerror(errno));
  struct stat info;
  std::string problem;
  if (::fstat(fd, &info) != 0) {
    problem = std::strerror(errno);
  } else if (S_ISDIR(info.st_mode)) {
    problem = "it is a folder";
  } else if (!S_ISREG(info.st_mode)) {
    problem = "not a regular file";
  } else if (static_cast<std::uint64_t>(info.st_size) > kMostListingBytes) {
    problem = tooLong;
  }
  std::string text;
  char block[4096];
  // The limit is checked again by what was really read, so the text passes it by less than one
  // block before the loop stops.
  while (problem.empty() && text.size() <= kMostListingBytes) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) problem = std::strerror(errno);
    if (got <= 0) break;
    text.append(block, static_cast<std::size_t>(got));
  }
  ::close(fd);
  // A file that grows while it is read.
  if (problem.empty() && text.size() > kMostListingBytes) problem = tooLong;
  if (!problem.empty()) throw UnreadableListing("cannot read " + path + ": " + problem);
  return readMachineListing(text);
}

}  // namespace vemo::inspect
