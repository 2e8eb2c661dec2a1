// Fresh zeroed memory mapped for a buffer of its own: on large pages for
// one written once from its start, such as a picture's one-bit raster; on
// small pages for one written in many places at once, such as the row
// bands' texts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vemo {

// The system's small pages are this size (or a multiple of it).
inline constexpr std::size_t kSmallPageBytes = 4096;
// Its large pages are this size (or a multiple of it).
inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// Memory of this size or more is mapped so that large pages can hold all of
// it: a fault a large page, a fraction of those of small ones, where the
// system gives them. Below it, a large page would be mostly waste.
inline constexpr std::size_t kFewestLargePageBytes = std::size_t{1} << 20;

struct FreshPages {
  void* base = nullptr;    // nothing: the system had no memory to map
  std::size_t mapped = 0;  // what to unmap, at least the bytes asked for
};

// `bytes` (at least one) of zeroed memory. From kFewestLargePageBytes on it
// starts on a large page's boundary and ends on one; every map asks for
// large pages. Memory under `takeAllBelow` is given all its pages at once
// (one call takes them faster than a fault a page); larger memory takes its
// pages as it is first written.
FreshPages mapFreshPages(std::size_t bytes, std::size_t takeAllBelow);

// `bytes` (at least one) of zeroed memory on small pages only, each taken
// as it is first written: for memory written in many places at once and
// seldom all used, where a large page would be cleared whole at the first
// byte written to it.
FreshPages mapSmallPages(std::size_t bytes);

// The memory from the first large page's boundary at or after `from` up to
// `end` takes small pages only from now on; pages already taken stay as
// they are, and so does what was written there.
void leaveToSmallPages(std::uint8_t* from, std::uint8_t* end);

// Takes the page that holds `byte` by a write, as the first write there
// would take it, and leaves the byte as it is, even where another thread
// writes it at the same moment. Unlike asking the system to take a range
// of pages, it holds no other map or unmap of the process off while a
// slow page comes.
inline void takePageOf(std::uint8_t* byte) { __atomic_fetch_or(byte, std::uint8_t{0}, __ATOMIC_RELAXED); }

// Gives mapped memory back (none: nothing).
void unmapPages(const FreshPages& pages);

}  // namespace vemo
