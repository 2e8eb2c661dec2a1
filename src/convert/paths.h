// The image and machine-program paths of a run, formed from the command
// line and the two folder settings. Folders are put in front as they are: a
// folder setting carries its own trailing separator.
#pragma once

#include <string>
#include <string_view>

#include "settings/settings.h"

namespace vemo {

// The argument words joined with one space between each two.
std::string joinArguments(int argc, const char* const* argv);

// The argument cut before its last "." (the last character never counts as
// that dot; a dot in a folder part does).
std::string baseNameOf(std::string_view argumentText);

struct RunPaths {
  std::string imagePath;
  std::string outputPath;
};

RunPaths formPaths(std::string_view argumentText, const Settings& settings);

}  // namespace vemo
