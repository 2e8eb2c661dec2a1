// A text of a file (a setting, a line of a program) as messages show it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vemo {

// In double quotes: printable ASCII as it is, other bytes escaped ("\r",
// "\t", "\x01"), a quote or backslash after a backslash; of a long text
// only the first kLongestQuote bytes, followed by its length.
inline constexpr std::size_t kLongestQuote = 80;
std::string quoted(std::string_view text);

}  // namespace vemo
