// Fresh memory's pages taken on a thread of its own, ahead of a reader that
// fills the memory from its start, so that the reader does not wait while
// the system clears each page it touches first.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "system/helper_thread.h"

namespace vemo {

// Memory smaller than this is not worth the thread.
inline constexpr std::size_t kSmallestFilledBytes = std::size_t{4} << 20;

class PageFiller {
 public:
  // Starts on memory of kSmallestFilledBytes or more on a machine of more
  // than one core; else does nothing.
  PageFiller(std::uint8_t* begin, std::size_t bytes);
  // Stops where it is.
  ~PageFiller();
  PageFiller(const PageFiller&) = delete;
  PageFiller& operator=(const PageFiller&) = delete;

 private:
  void fill(std::uint8_t* begin, std::size_t bytes);

  std::atomic<bool> stop_{false};
  HelperThread thread_;
};

}  // namespace vemo
