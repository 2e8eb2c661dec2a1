/*
 * Tests mapped memory by asking the kernel about it: /proc/self/maps shows where a map starts and
 * ends, mincore which of its pages are in memory. The first page count is taken before the memory
 * is touched, since an access itself takes pages; only then are bytes checked for zero and
 * written.
 */
#include "system/fresh_pages.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace vemo {
namespace {

// Passed as takeAllBelow, so smaller maps get their pages at once and larger ones as they are
// written.
constexpr std::size_t kTakeAllBelow = std::size_t{4} << 20;

// The map of the process that starts at `base`, as "start-end".
std::string mappingAt(const void* base) {
  char start[32];
  // The dash closes the number, so a longer address that begins with the same digits does not
  // match.
  std::snprintf(start, sizeof start, "%lx-", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(base)));
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.starts_with(start)) return line.substr(0, line.find(' '));
  return {};
}

// Same form as a line of the maps file, lowercase hex with no 0x, so the two compare as text.
std::string range(const void* base, std::size_t bytes) {
  char text[64];
  const auto start = reinterpret_cast<std::uintptr_t>(base);
  std::snprintf(text, sizeof text, "%lx-%lx", static_cast<unsigned long>(start),
                static_cast<unsigned long>(start + bytes));
  return text;
}

std::size_t residentPages(const void* base, std::size_t bytes) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((bytes + page - 1) / page);
  // A failed call gives the largest size_t, which no expected count equals, rather than a
  // believable 0.
  if (::mincore(const_cast<void*>(base), bytes, resident.data()) != 0) return ~std::size_t{0};
  std::size_t count = 0;
  // Only the lowest bit of an entry tells residency.
  for (unsigned char r : resident) count += r & 1;
  return count;
}

struct FreshCase {
  std::size_t bytes;
  std::size_t mapped;  // what the map must span
};

TEST(FreshPages, LargeMemoryLiesOnLargePagesAndSmallIsMappedAsAsked) {
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::size_t large = kLargePageBytes;
  // 4 MiB and 12345 bytes are a little over two large pages and so round up to three; one byte
  // under kFewestLargePageBytes nothing is rounded.
  const FreshCase cases[] = {
      {1, 1},
      {4096, 4096},
      {kFewestLargePageBytes - 1, kFewestLargePageBytes - 1},
      {kFewestLargePageBytes, large},
      {1900336, large},  // a 4664 x 3254 one-bit raster
      {large, large},
      {large + 1, 2 * large},
      {kTakeAllBelow + 12345, 3 * large},
  };
  for (const FreshCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    const FreshPages pages = mapFreshPages(c.bytes, kTakeAllBelow);
    ASSERT_NE(pages.base, nullptr);
    EXPECT_EQ(pages.mapped, c.mapped);
    if (c.bytes >= kFewestLargePageBytes) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pages.base) % large, 0u);
      // Exactly the pages asked for: what was mapped to find the boundary
      // is given back on both sides.
      EXPECT_EQ(mappingAt(pages.base), range(pages.base, pages.mapped));
    }
    auto* bytes = static_cast<volatile std::uint8_t*>(pages.base);
    const std::size_t pagesAsked = (c.bytes + page - 1) / page;
    if (c.bytes < kTakeAllBelow)
      EXPECT_EQ(residentPages(pages.base, c.bytes), pagesAsked) << "taken at once";
    else
      EXPECT_LT(residentPages(pages.base, c.bytes), pagesAsked) << "taken as written";
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[c.bytes - 1], 0);
    bytes[c.bytes - 1] = 2;
    bytes[0] = 1;
    EXPECT_EQ(bytes[0], 1);
    // With one byte, first and last are the same, and the 1 has replaced the 2.
    if (c.bytes > 1) {
      EXPECT_EQ(bytes[c.bytes - 1], 2);
    }
    ASSERT_EQ(::munmap(pages.base, pages.mapped), 0);
  }
}

TEST(FreshPages, NothingAskedForIsOneByte) {
  const FreshPages pages = mapFreshPages(0, kTakeAllBelow);
  ASSERT_NE(pages.base, nullptr);
  EXPECT_EQ(pages.mapped, 1u);
  EXPECT_EQ(*static_cast<const std::uint8_t*>(pages.base), 0);
  ::munmap(pages.base, pages.mapped);
}

// Memory on small pages takes one page at a time, as written, even where
// the system would give large pages to every map; unmapped, it is gone.
TEST(FreshPages, SmallPagesAreTakenOneAtATime) {
  const std::size_t bytes = 2 * kLargePageBytes + 12345;
  const FreshPages pages = mapSmallPages(bytes);
  ASSERT_NE(pages.base, nullptr);
  EXPECT_EQ(pages.mapped, bytes);
  EXPECT_EQ(residentPages(pages.base, bytes), 0u);
  auto* at = static_cast<volatile std::uint8_t*>(pages.base);
  // This byte lies inside a whole large page of the map; were one taken here, 512 pages of 4096
  // bytes would count as resident, not 1.
  at[kLargePageBytes + 100] = 7;
  EXPECT_EQ(residentPages(pages.base, bytes), 1u);
  EXPECT_EQ(at[kLargePageBytes + 100], 7);
  EXPECT_EQ(at[bytes - 1], 0);
  unmapPages(pages);
  EXPECT_EQ(mappingAt(pages.base), "");
  unmapPages(FreshPages{});  // nothing mapped: nothing to do
}

}  // namespace
}  // namespace vemo
