// What the system tells of the pages of some memory of the process: for
// the tests of how fresh memory takes its pages.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vemo::testing {

inline constexpr std::size_t kKiB = 1024;

struct PagesSeen {
  std::size_t maps = 0;              // maps that overlap the memory
  std::size_t largeEligibleKiB = 0;  // of the memory, in maps that may take large pages
  std::size_t residentKiB = 0;       // of the memory
};

// Of [base, base + bytes).
PagesSeen pagesSeen(const std::uint8_t* base, std::size_t bytes);

// Whether the system offers large pages to memory that asks for them.
bool largePagesOffered();

}  // namespace vemo::testing
