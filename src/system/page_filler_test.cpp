#include "system/page_filler.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "system/fresh_pages.h"

namespace vemo {
namespace {

constexpr std::size_t kKiB = 1024;

// What the system tells of the maps that overlap [base, base + bytes).
struct Seen {
  std::size_t maps = 0;              // maps that overlap the memory
  std::size_t largeEligibleKiB = 0;  // of the memory, in maps that may take large pages
  std::size_t residentKiB = 0;       // of the memory
};

Seen seenIn(const std::uint8_t* base, std::size_t bytes) {
  const auto from = reinterpret_cast<std::uintptr_t>(base);
  const std::uintptr_t to = from + bytes;
  Seen seen;
  std::ifstream smaps("/proc/self/smaps");
  std::size_t overlap = 0;  // of the map being read
  for (std::string line; std::getline(smaps, line);) {
    unsigned long start, end;
    // A map's first line: "start-end perms offset dev inode path".
    if (std::sscanf(line.c_str(), "%lx-%lx", &start, &end) == 2 && line.find(':') > line.find(' ')) {
      const std::uintptr_t low = std::max<std::uintptr_t>(start, from), high = std::min<std::uintptr_t>(end, to);
      overlap = low < high ? (high - low) / kKiB : 0;
      seen.maps += overlap > 0;
      continue;
    }
    std::istringstream fields(line);
    std::string key;
    std::size_t value = 0;
    fields >> key >> value;
    if (key == "THPeligible:" && value == 1) seen.largeEligibleKiB += overlap;
  }
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((bytes + page - 1) / page);
  if (::mincore(const_cast<std::uint8_t*>(base), bytes, resident.data()) == 0)
    for (unsigned char r : resident) seen.residentKiB += (r & 1) * page / kKiB;
  return seen;
}

// Whether the system offers large pages to memory that asks for them.
bool largePagesOffered() {
  std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(enabled, modes);
  return !modes.empty() && modes.find("[never]") == std::string::npos;
}

// Polls until the filler has taken every page (it runs on its own).
Seen onceFilled(const std::uint8_t* base, std::size_t bytes) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  Seen seen = seenIn(base, bytes);
  while (seen.residentKiB < bytes / kKiB && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    seen = seenIn(base, bytes);
  }
  return seen;
}

// Large pages are taken while they come quickly; after one that came
// slowly (here: any), the rest of the memory is left to small pages. Every
// page is taken either way, and what the reader wrote stays.
TEST(PageFiller, TakesSmallPagesAfterASlowLargeOne) {
  constexpr std::size_t kBytes = 8 * kLargePageBytes;
  if (std::thread::hardware_concurrency() <= 1) GTEST_SKIP() << "one core: no filler";
  struct Case {
    const char* name;
    std::chrono::nanoseconds slowLargePage;
    bool restOnLargePages;
  };
  const Case cases[] = {{"large pages coming quickly", std::chrono::hours(1), true},
                        {"a slow large page", std::chrono::nanoseconds(0), false}};
  for (const Case& c : cases) {
    const FreshPages pages = mapFreshPages(kBytes, 0);
    ASSERT_NE(pages.base, nullptr);
    auto* base = static_cast<std::uint8_t*>(pages.base);
    base[0] = 7;
    Seen seen;
    {
      PageFiller filler(base, kBytes, c.slowLargePage);
      seen = onceFilled(base, kBytes);
    }
    EXPECT_EQ(seen.residentKiB, kBytes / kKiB) << c.name;
    EXPECT_EQ(base[0], 7) << c.name;
    if (largePagesOffered()) {
      EXPECT_EQ(seen.maps, c.restOnLargePages ? 1u : 2u) << c.name << " (the first large page, and the rest)";
      EXPECT_EQ(seen.largeEligibleKiB, (c.restOnLargePages ? kBytes : kLargePageBytes) / kKiB) << c.name;
    }
    unmapPages(pages);
  }
}

}  // namespace
}  // namespace vemo
