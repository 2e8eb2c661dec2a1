#include "gcode/slot_texts.h"

#include <mutex>
#include <utility>

namespace vemo {
namespace {

std::mutex gKeptMutex;
FreshPages gKept;  // left by the last band run, for the next one

}  // namespace

SlotTexts::SlotTexts(std::size_t slots, std::size_t room) {
  if (slots == 0 || room == 0) return;
  room_ = (room + kSmallPageBytes - 1) / kSmallPageBytes * kSmallPageBytes;
  const std::size_t bytes = slots * room_;
  FreshPages tooSmall;
  {
    std::lock_guard<std::mutex> lock(gKeptMutex);
    if (gKept.base && gKept.mapped >= bytes) {
      pages_ = std::exchange(gKept, {});
      return;
    }
    tooSmall = std::exchange(gKept, {});
  }
  unmapPages(tooSmall);
  pages_ = mapSmallPages(bytes);
  if (!pages_.base) room_ = 0;
}

SlotTexts::~SlotTexts() {
  FreshPages smaller = pages_;
  {
    std::lock_guard<std::mutex> lock(gKeptMutex);
    // Two runs at once: the larger stretch is kept.
    if (!gKept.base || gKept.mapped < pages_.mapped) std::swap(smaller, gKept);
  }
  unmapPages(smaller);
}

void releaseKeptSlotTexts() {
  FreshPages kept;
  {
    std::lock_guard<std::mutex> lock(gKeptMutex);
    kept = std::exchange(gKept, {});
  }
  unmapPages(kept);
}

}  // namespace vemo
