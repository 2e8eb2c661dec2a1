#include "system/page_filler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "support/page_maps.h"
#include "system/fresh_pages.h"

namespace vemo::testing {
namespace {

// Polls until the filler has taken every page (it runs on its own).
PagesSeen onceFilled(const std::uint8_t* base, std::size_t bytes) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  PagesSeen seen = pagesSeen(base, bytes);
  while (seen.residentKiB < bytes / kKiB && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    seen = pagesSeen(base, bytes);
  }
  return seen;
}

// What one filler leaves in fresh memory of `bytes`, whose first byte the
// reader wrote before it started.
struct Filled {
  PagesSeen seen;
  std::uint8_t first = 0;
};

Filled fillOnce(std::size_t bytes, std::chrono::nanoseconds slowLargePage) {
  const FreshPages pages = mapFreshPages(bytes, 0);
  if (!pages.base) return {};
  auto* base = static_cast<std::uint8_t*>(pages.base);
  base[0] = 7;
  Filled filled;
  {
    PageFiller filler(base, bytes, slowLargePage);
    filled.seen = onceFilled(base, bytes);
  }
  filled.first = base[0];
  unmapPages(pages);
  return filled;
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
  const bool offered = largePagesOffered();
  for (const Case& c : cases) {
    const std::size_t maps = c.restOnLargePages ? 1 : 2;
    const std::size_t eligibleKiB = (c.restOnLargePages ? kBytes : kLargePageBytes) / kKiB;
    // The system may now and then refuse to split the map (it takes memory
    // of its own, as a whole test suite runs): a filler that does not leave
    // the rest to small pages fails every try.
    Filled filled;
    for (int attempt = 1; attempt <= 3; ++attempt) {
      filled = fillOnce(kBytes, c.slowLargePage);
      if (!offered || (filled.seen.maps == maps && filled.seen.largeEligibleKiB == eligibleKiB)) break;
    }
    EXPECT_EQ(filled.seen.residentKiB, kBytes / kKiB) << c.name;
    EXPECT_EQ(filled.first, 7) << c.name;
    if (offered) {
      EXPECT_EQ(filled.seen.maps, maps) << c.name << " (the first large page, and the rest)";
      EXPECT_EQ(filled.seen.largeEligibleKiB, eligibleKiB) << c.name;
    }
  }
}

}  // namespace
}  // namespace vemo::testing
