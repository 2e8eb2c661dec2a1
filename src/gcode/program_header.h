// What a program may say of itself right after its G90: G21 (units = mm),
// so that a controller left in inches by an earlier job runs the board at
// its size, and (header = yes) comment lines that name what it was made
// from. Nothing in them changes from run to run: the same inputs give the
// same bytes. Every line fits an 80-character controller line buffer with
// its line feed, and no comment holds a parenthesis or a byte outside
// printable ASCII, which controllers take otherwise.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "settings/options.h"
#include "settings/settings.h"

namespace vemo {

struct HeaderFacts {
  std::string pictureName;  // as the run names it
  std::uint32_t width = 0, height = 0;
  std::string version;  // of the converter
};

// The lines, each with its line feed; empty without these options.
std::string programHead(const Settings& settings, const Options& options, const HeaderFacts& facts);

// A comment line of the text: "(text)\n", the text cut to fit and its
// parentheses and other bytes that controllers refuse changed.
std::string commentLine(std::string_view text);

inline constexpr std::size_t kLongestCommentLine = 80;  // with its line feed

}  // namespace vemo
