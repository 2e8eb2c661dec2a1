#include "system/page_filler.h"

#include <algorithm>
#include <thread>

#include "system/fresh_pages.h"
#include "system/helper_thread.h"

namespace vemo {

PageFiller::PageFiller(std::uint8_t* begin, std::size_t bytes, std::chrono::nanoseconds slowLargePage) {
  if (bytes < kSmallestFilledBytes || std::thread::hardware_concurrency() <= 1) return;
  try {
    thread_ = HelperThread([this, begin, bytes, slowLargePage] { fill(begin, bytes, slowLargePage); });
  } catch (...) {
    // No thread: the reader takes the pages itself.
  }
}

PageFiller::~PageFiller() {
  stop_.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
}

void PageFiller::fill(std::uint8_t* begin, std::size_t bytes, std::chrono::nanoseconds slowLargePage) {
  std::uint8_t* const end = begin + bytes;
  bool small = false;
  for (std::uint8_t* at = begin; at < end && !stop_.load(std::memory_order_relaxed);) {
    std::uint8_t* const chunkEnd = at + std::min(kLargePageBytes, static_cast<std::size_t>(end - at));
    const auto started = std::chrono::steady_clock::now();
    // Where a large page comes, the first touch takes all of it and the
    // others find it there; else each touch takes a small page.
    for (std::uint8_t* page = at; page < chunkEnd; page += kSmallPageBytes) takePageOf(page);
    at = chunkEnd;
    if (!small && std::chrono::steady_clock::now() - started > slowLargePage) {
      leaveToSmallPages(at, end);
      small = true;
    }
  }
}

}  // namespace vemo
