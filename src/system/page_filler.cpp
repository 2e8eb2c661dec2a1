#include "system/page_filler.h"

#include <sys/mman.h>

#include <algorithm>
#include <thread>

#include "system/fresh_pages.h"
#include "system/helper_thread.h"

namespace vemo {

PageFiller::PageFiller(std::uint8_t* begin, std::size_t bytes, std::chrono::nanoseconds slowLargePage) {
#ifdef MADV_POPULATE_WRITE
  if (bytes < kSmallestFilledBytes || std::thread::hardware_concurrency() <= 1) return;
  try {
    thread_ = HelperThread([this, begin, bytes, slowLargePage] { fill(begin, bytes, slowLargePage); });
  } catch (...) {
    // No thread: the reader takes the pages itself.
  }
#else
  (void)begin;
  (void)bytes;
  (void)slowLargePage;
#endif
}

PageFiller::~PageFiller() {
  stop_.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
}

// Taking a page leaves what the reader wrote there as it is.
void PageFiller::fill(std::uint8_t* begin, std::size_t bytes, std::chrono::nanoseconds slowLargePage) {
#ifdef MADV_POPULATE_WRITE
  std::uint8_t* const end = begin + bytes;
  bool small = false;
  for (std::uint8_t* at = begin; at < end && !stop_.load(std::memory_order_relaxed);) {
    const std::size_t chunk = std::min(kLargePageBytes, static_cast<std::size_t>(end - at));
    const auto started = std::chrono::steady_clock::now();
    if (::madvise(at, chunk, MADV_POPULATE_WRITE) != 0) return;
    at += chunk;
    if (!small && std::chrono::steady_clock::now() - started > slowLargePage) {
      // The reader may have written pages there meanwhile, which stay.
      leaveToSmallPages(at, end);
      small = true;
    }
  }
#else
  (void)begin;
  (void)bytes;
  (void)slowLargePage;
#endif
}

}  // namespace vemo
