#include "gcode/slot_texts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace vemo {
namespace {

// Whether the process has memory mapped at `at`.
bool mapped(const void* at) {
  const auto address = reinterpret_cast<std::uintptr_t>(at);
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    unsigned long begin = 0, end = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx", &begin, &end) == 2 && begin <= address && address < end) return true;
  }
  return false;
}

TEST(SlotTexts, EverySlotHasRoomOfItsOwnOnPagesOfItsOwn) {
  releaseKeptSlotTexts();
  const SlotTexts texts(18, 2 * 1000 + 1);
  ASSERT_NE(texts.home(0), nullptr);
  EXPECT_EQ(texts.room(), 4096u);
  for (std::size_t k = 0; k < 18; ++k) {
    EXPECT_EQ(texts.home(k), texts.home(0) + k * texts.room());
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(texts.home(k)) % 4096, 0u);
    texts.home(k)[0] = 'G';
    texts.home(k)[texts.room() - 1] = '\n';
  }
}

TEST(SlotTexts, NoRoomAskedForNoHomes) {
  const SlotTexts none(8, 0), noSlots(0, 4096);
  EXPECT_EQ(none.home(0), nullptr);
  EXPECT_EQ(none.room(), 0u);
  EXPECT_EQ(noSlots.home(0), nullptr);
}

// The next band run, such as the next pass, takes the same pages again;
// one that needs more maps anew; two at once never share; what is kept
// goes when released.
TEST(SlotTexts, KeptFromOneRunToTheNextUntilReleased) {
  releaseKeptSlotTexts();
  char* first = nullptr;
  {
    const SlotTexts run(10, 8192);
    first = run.home(0);
    ASSERT_NE(first, nullptr);
    first[0] = 'X';
  }
  EXPECT_TRUE(mapped(first)) << "kept after the run";
  {
    const SlotTexts again(10, 8192);
    EXPECT_EQ(again.home(0), first);
    EXPECT_EQ(again.home(0)[0], 'X') << "the same pages, not fresh ones";
    const SlotTexts meanwhile(10, 8192);
    ASSERT_NE(meanwhile.home(0), nullptr);
    EXPECT_NE(meanwhile.home(0), first);
  }
  {
    const SlotTexts fewer(2, 4096);
    EXPECT_NE(fewer.home(0), nullptr);
  }
  {
    const SlotTexts larger(40, 8192);
    ASSERT_NE(larger.home(39), nullptr);
    larger.home(39)[8191] = 'Y';
  }
  releaseKeptSlotTexts();
  char* last = nullptr;
  {
    const SlotTexts run(1, 4096);
    last = run.home(0);
  }
  releaseKeptSlotTexts();
  EXPECT_FALSE(mapped(last)) << "given back when released";
  releaseKeptSlotTexts();  // nothing kept: nothing to do
}

}  // namespace
}  // namespace vemo
