#include "system/large_page_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>

#include "support/page_maps.h"
#include "system/fresh_pages.h"

namespace vemo::testing {
namespace {

// A reader writing rows of a few kilobytes over eight large pages: while
// they come quickly every one is a large page; after one that came slowly
// (here: any), the rest of the memory is left to small pages. Every page
// ends up taken, and what the reader wrote stays.
TEST(LargePageWatch, LeavesTheRestToSmallPagesAfterASlowLargePage) {
  constexpr std::size_t kBytes = 8 * kLargePageBytes;
  constexpr std::size_t kRowBytes = 6004;  // rows that straddle the pages' boundaries
  struct Case {
    const char* name;
    std::chrono::nanoseconds slowLargePage;
    std::size_t maps;              // that the memory lies in, after the reader
    std::size_t largeEligibleKiB;  // of the memory
  };
  const Case cases[] = {
      {"large pages coming quickly", std::chrono::hours(1), 1, kBytes / kKiB},
      {"a slow large page", std::chrono::nanoseconds(0), 2, kLargePageBytes / kKiB},
  };
  for (const Case& c : cases) {
    const FreshPages pages = mapFreshPages(kBytes, 0);
    ASSERT_NE(pages.base, nullptr);
    auto* base = static_cast<std::uint8_t*>(pages.base);
    LargePageWatch watch(base, kBytes, c.slowLargePage);
    for (std::size_t at = 0; at < kBytes; at += kRowBytes) {
      const std::size_t size = std::min(kRowBytes, kBytes - at);
      watch.reach(base + at, size);
      std::memset(base + at, static_cast<int>(at / kRowBytes % 251 + 1), size);
    }
    const PagesSeen seen = pagesSeen(base, kBytes);
    EXPECT_EQ(seen.residentKiB, kBytes / kKiB) << c.name;
    bool kept = true;
    for (std::size_t at = 0; at < kBytes; ++at) kept &= base[at] == at / kRowBytes % 251 + 1;
    EXPECT_TRUE(kept) << c.name;
    if (largePagesOffered()) {
      EXPECT_EQ(seen.maps, c.maps) << c.name;
      EXPECT_EQ(seen.largeEligibleKiB, c.largeEligibleKiB) << c.name;
    }
    unmapPages(pages);
  }
}

}  // namespace
}  // namespace vemo::testing
