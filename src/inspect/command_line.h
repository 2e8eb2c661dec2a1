// vemo-inspect's command line.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace vemo::inspect {

inline constexpr const char* kVersion = "vemo-inspect " VEMO_VERSION "\n";
inline constexpr const char* kUsage =
    "usage: vemo-inspect [--machine FILE] [--accel MM_PER_S2] [--rapid MM_PER_MIN] [--frame] [--frame-power TEXT]\n"
    "                    PROGRAM.nc [IMAGE]\n"
    "       vemo-inspect --offset-test FILE\n"
    "       vemo-inspect --help | --version\n"
    "vemo-inspect " VEMO_VERSION ": what a program of vemo burns, and whether it burns what IMAGE shows\n";

struct Request {
  std::optional<std::string> machine;  // the controller's "$$" listing
  // Both axes' acceleration and rapid rate, in place of the machine's.
  std::optional<double> accelerationMmPerS2;
  std::optional<double> rapidMmPerMin;
  bool frame = false;                     // write PROGRAM.frame.nc
  std::optional<std::string> framePower;  // the frame at this power instead of "S0"
  std::string program;
  std::optional<std::string> image;       // as the converter is given it: below the image folder
  std::optional<std::string> offsetTest;  // write the reverse offset's test program there
  bool help = false;
  bool version = false;
};

// A command line that cannot be followed; the usage is shown with it.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Request parseCommandLine(int argc, const char* const* argv);

}  // namespace vemo::inspect
