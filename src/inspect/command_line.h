// vemo-inspect's command line.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace vemo::inspect {

inline constexpr const char* kUsage =
    "usage: vemo-inspect [--accel MM_PER_S2] [--rapid MM_PER_MIN] [--frame] [--frame-power TEXT] PROGRAM.nc "
    "[IMAGE]\n";

struct Request {
  double accelerationMmPerS2;
  std::optional<double> rapidMmPerMin;
  bool frame = false;                      // write PROGRAM.frame.nc
  std::optional<std::string> framePower;   // the frame at this power instead of "S0"
  std::string program;
  std::optional<std::string> image;        // as the converter is given it: below the image folder
  bool help = false;
};

// A command line that cannot be followed; the usage is shown with it.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Request parseCommandLine(int argc, const char* const* argv);

}  // namespace vemo::inspect
