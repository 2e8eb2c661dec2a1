#include "system/page_filler.h"

#include <sys/mman.h>

#include <algorithm>
#include <thread>

#include "system/helper_thread.h"

namespace vemo {
namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;

}  // namespace

PageFiller::PageFiller(std::uint8_t* begin, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  if (bytes < kSmallestFilledBytes || std::thread::hardware_concurrency() <= 1) return;
  try {
    thread_ = HelperThread([this, begin, bytes] { fill(begin, bytes); });
  } catch (...) {
    // No thread: the reader takes the pages itself.
  }
#else
  (void)begin;
  (void)bytes;
#endif
}

PageFiller::~PageFiller() {
  stop_.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
}

// Taking a page leaves what the reader wrote there as it is.
void PageFiller::fill(std::uint8_t* begin, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  for (std::size_t done = 0; done < bytes && !stop_.load(std::memory_order_relaxed); done += kChunk)
    if (::madvise(begin + done, std::min(kChunk, bytes - done), MADV_POPULATE_WRITE) != 0) return;
#else
  (void)begin;
  (void)bytes;
#endif
}

}  // namespace vemo
