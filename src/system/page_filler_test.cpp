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
    PagesSeen seen;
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
}  // namespace vemo::testing
