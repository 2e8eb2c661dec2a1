#include "system/fresh_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace vemo {
namespace {

void* mapAnonymous(std::size_t bytes) {
  void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return memory == MAP_FAILED ? nullptr : memory;
}

// `bytes`, a multiple of the large page, on a large page's boundary: a map
// one large page longer, cut to the boundaries.
void* mapOnLargePages(std::size_t bytes) {
  auto* over = static_cast<std::uint8_t*>(mapAnonymous(bytes + kLargePageBytes));
  if (!over) return nullptr;
  const std::size_t lead =
      (kLargePageBytes - reinterpret_cast<std::uintptr_t>(over) % kLargePageBytes) % kLargePageBytes;
  if (lead > 0) ::munmap(over, lead);
  if (lead < kLargePageBytes) ::munmap(over + lead + bytes, kLargePageBytes - lead);
  return over + lead;
}

}  // namespace

FreshPages mapFreshPages(std::size_t bytes, std::size_t takeAllBelow) {
  if (bytes == 0) bytes = 1;
  FreshPages pages;
  if (bytes >= kFewestLargePageBytes) {
    pages.mapped = (bytes + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
    pages.base = mapOnLargePages(pages.mapped);
  } else {
    pages.mapped = bytes;
    pages.base = mapAnonymous(bytes);
  }
  if (!pages.base) return {};
  // Asked for before any page is taken: a page taken small stays small.
  ::madvise(pages.base, pages.mapped, MADV_HUGEPAGE);
#ifdef MADV_POPULATE_WRITE
  // Where the system cannot, the pages are taken as they are written.
  if (bytes < takeAllBelow) ::madvise(pages.base, bytes, MADV_POPULATE_WRITE);
#else
  (void)takeAllBelow;
#endif
  return pages;
}

FreshPages mapSmallPages(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
  FreshPages pages{mapAnonymous(bytes), bytes};
  if (!pages.base) return {};
  ::madvise(pages.base, pages.mapped, MADV_NOHUGEPAGE);
  return pages;
}

void leaveToSmallPages(std::uint8_t* from, std::uint8_t* end) {
  const auto boundary =
      (reinterpret_cast<std::uintptr_t>(from) + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
  auto* rest = reinterpret_cast<std::uint8_t*>(boundary);
  if (rest < end) ::madvise(rest, static_cast<std::size_t>(end - rest), MADV_NOHUGEPAGE);
}

void unmapPages(const FreshPages& pages) {
  if (pages.base) ::munmap(pages.base, pages.mapped);
}

}  // namespace vemo
