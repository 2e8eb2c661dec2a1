// A controller's settings as Grbl lists them for "$$", saved from a
// sender's console: one "$N=value" a line, such as "$110=6000.000". The
// job time takes the rapid rates ($110, $111), the accelerations ($120,
// $121), the junction deviation ($11), laser mode ($32), the idle lock
// ($1) and the steps per mm ($100, $101) from it. Every other line (the
// console's "ok", the command "$$" itself, messages) is passed over, and
// so is what a console writes before the "$" or a description after the
// value ("$110=500.000 (x max rate, mm/min)"); of a setting listed twice
// the last counts.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "inspect/machine_figures.h"

namespace vemo::inspect {

struct MachineListing {
  MachineFigures figures;     // the assumed machine's for the settings not listed
  std::vector<int> unlisted;  // the numbers of those, in order
};

// A listing that cannot be used: a value a setting does not take, or no
// setting the job time needs; `line` is 0 for the listing as a whole.
class UnusableListing : public std::runtime_error {
 public:
  UnusableListing(std::uint32_t line, const std::string& message)
      : std::runtime_error(line > 0 ? "line " + std::to_string(line) + ": " + message : message), line_(line) {}
  std::uint32_t line() const { return line_; }

 private:
  std::uint32_t line_;
};

// A listing file that cannot be read: missing, a folder, too long.
class UnreadableListing : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The most a listing file is read: a listing takes some 1.5 kB, a saved
// console session with it rather more.
inline constexpr std::size_t kMostListingBytes = 1024 * 1024;

MachineListing readMachineListing(std::string_view text);

// The listing in the file at `path`; throws UnreadableListing, and
// UnusableListing from the reading.
MachineListing readMachineListingFile(const std::string& path);

}  // namespace vemo::inspect
