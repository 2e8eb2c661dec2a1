/*
 * Touches fresh memory one large page at a time, just ahead of the reader, and times each touch.
 */
#include "system/large_page_watch.h"

#include <algorithm>

#include "system/fresh_pages.h"

namespace vemo {

LargePageWatch::LargePageWatch(std::uint8_t* begin, std::size_t bytes, std::chrono::nanoseconds slowLargePage)
    : next_(begin), end_(begin + bytes), slowLargePage_(slowLargePage) {}

void LargePageWatch::take(std::uint8_t* upTo) {
  for (upTo = std::min(upTo, end_); next_ < upTo;) {
    const auto started = std::chrono::steady_clock::now();
    takePageOf(next_);
    const bool slow = std::chrono::steady_clock::now() - started > slowLargePage_;
    next_ += std::min(kLargePageBytes, static_cast<std::size_t>(end_ - next_));
    if (slow) {
      leaveToSmallPages(next_, end_);
      // With next_ at end_, later calls of reach() within the memory find nothing left to take.
      next_ = end_;
    }
  }
}

}  // namespace vemo
