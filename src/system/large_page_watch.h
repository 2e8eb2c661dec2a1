// The large pages of fresh memory that a reader writes from its start, each
// taken by the reader itself as it comes to it, and timed: for memory of a
// few large pages, where a thread taking them ahead (PageFiller) would be
// taking them beside the reader from the start.
//
// A large page takes a few tenths of a millisecond where the system has it
// at hand, but 8 to 40 ms where it must first be made (memory compacted,
// or a virtual machine's host backing again memory it was given back),
// far more than the small pages in its place. After such a large page the
// rest of the memory is left to small pages.
//
// A thread beside the reader taking them would start with the reader, and
// where the reader caught up with it both would clear a large page for the
// same place.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vemo {

// Memory smaller than this is given all its pages when it is mapped: one
// call takes them faster than the reader's faults.
inline constexpr std::size_t kSmallestWatchedBytes = std::size_t{4} << 20;

// A large page that takes longer to come than this: the small pages in its
// place take under a millisecond.
inline constexpr std::chrono::nanoseconds kSlowLargePage = std::chrono::microseconds(1500);

class LargePageWatch {
 public:
  // The zeroed memory [begin, begin + bytes), begin on a large page's
  // boundary, not written yet.
  LargePageWatch(std::uint8_t* begin, std::size_t bytes, std::chrono::nanoseconds slowLargePage = kSlowLargePage);

  // The reader writes [at, at + size) next, after everything before `at`:
  // the large pages that start there are taken first. Another thread may be
  // writing what lies before `at` meanwhile.
  void reach(std::uint8_t* at, std::size_t size) {
    if (at + size > next_) take(at + size);
  }

 private:
  void take(std::uint8_t* upTo);

  std::uint8_t* next_;  // the start of the first large page not taken; end_ once small pages are left
  std::uint8_t* const end_;
  const std::chrono::nanoseconds slowLargePage_;
};

}  // namespace vemo
