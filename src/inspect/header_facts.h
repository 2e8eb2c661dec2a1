// What a program's header says of what it was made from (header = yes in
// VemoOptions.cfg), read back from its comment lines, to be held against
// what the program itself shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vemo::inspect {

struct HeaderFacts {
  std::optional<std::string> picture;
  std::optional<std::uint32_t> width, height;
  std::optional<double> dpi;
};

// From the comments before the first move, without their parentheses; a
// comment of another shape says nothing.
HeaderFacts readHeaderFacts(const std::vector<std::string>& comments);

}  // namespace vemo::inspect
