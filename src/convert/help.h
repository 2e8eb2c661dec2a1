// `vemo --help` and `vemo --version`: asked for by a single word, when no
// file of that name is there to be converted.
#pragma once

#include <optional>
#include <string>

namespace vemo {

// The text to print on standard output instead of converting, or nothing.
std::optional<std::string> helpAskedFor(int argc, const char* const* argv);

}  // namespace vemo
