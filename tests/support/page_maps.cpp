/*
 * Reads the kernel's view of a stretch of this process's memory: smaps tells which maps overlap it
 * and whether they may take large pages, mincore which pages are resident.
 */
#include "support/page_maps.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vemo::testing {

PagesSeen pagesSeen(const std::uint8_t* base, std::size_t bytes) {
  const auto from = reinterpret_cast<std::uintptr_t>(base);
  const std::uintptr_t to = from + bytes;
  PagesSeen seen;
  std::ifstream smaps("/proc/self/smaps");
  // Set by a map's first line and used by the field lines below it, until the next map.
  std::size_t overlap = 0;  // of the map being read
  for (std::string line; std::getline(smaps, line);) {
    unsigned long start, end;
    // A map's first line: "start-end perms offset dev inode path".
    if (std::sscanf(line.c_str(), "%lx-%lx", &start, &end) == 2 && line.find(':') > line.find(' ')) {
      const std::uintptr_t low = std::max<std::uintptr_t>(start, from), high = std::min<std::uintptr_t>(end, to);
      // The comparison keeps the unsigned difference from wrapping when the map lies outside the
      // range.
      overlap = low < high ? (high - low) / kKiB : 0;
      seen.maps += overlap > 0;
      continue;
    }
    std::istringstream fields(line);
    std::string key;
    std::size_t value = 0;
    fields >> key >> value;
    if (key == "THPeligible:" && value == 1) seen.largeEligibleKiB += overlap;
  }
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((bytes + page - 1) / page);
  // The base must lie on a page border, or mincore fails and the count stays 0. The low bit of
  // each byte marks a resident page.
  if (::mincore(const_cast<std::uint8_t*>(base), bytes, resident.data()) == 0)
    for (unsigned char r : resident) seen.residentKiB += (r & 1) * page / kKiB;
  return seen;
}

bool largePagesOffered() {
  std::ifstream enabled("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string modes;
  std::getline(enabled, modes);
  // The mode in force stands in brackets; a file that cannot be read counts as no.
  return !modes.empty() && modes.find("[never]") == std::string::npos;
}

}  // namespace vemo::testing
