// Fresh memory's pages taken on a thread of its own, ahead of a reader that
// fills the memory from its start, so that the reader does not wait while
// the system clears each page it touches first. The pages are taken by
// faults, as the reader's writes would take them.
//
// Large pages are taken while they come quickly: after one slower than
// kSlowLargePage (see LargePageWatch), the rest of the memory is taken in
// small pages.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "system/helper_thread.h"
#include "system/large_page_watch.h"

namespace vemo {

// Memory smaller than this is not worth the thread, which takes pages
// beside the reader from the start: its reader takes its few large pages
// itself (LargePageWatch).
inline constexpr std::size_t kSmallestFilledBytes = std::size_t{16} << 20;

class PageFiller {
 public:
  // Starts on memory of kSmallestFilledBytes or more on a machine of more
  // than one core; else does nothing.
  PageFiller(std::uint8_t* begin, std::size_t bytes, std::chrono::nanoseconds slowLargePage = kSlowLargePage);
  // Stops where it is.
  ~PageFiller();
  PageFiller(const PageFiller&) = delete;
  PageFiller& operator=(const PageFiller&) = delete;

 private:
  void fill(std::uint8_t* begin, std::size_t bytes, std::chrono::nanoseconds slowLargePage);

  std::atomic<bool> stop_{false};
  HelperThread thread_;
};

}  // namespace vemo
