/*
 * Adds up kilobyte figures from the text of /proc/meminfo, line by line, and returns the sum in
 * bytes.
 */
#include "system/memory.h"

#include <unistd.h>

#include <cstdio>

namespace vemo {

long double availableMemoryBytes() {
  long double kilobytes = 0;
  if (std::FILE* info = std::fopen("/proc/meminfo", "re")) {
    char line[256];
    bool found = false;
    while (std::fgets(line, sizeof line, info)) {
      unsigned long long value;
      if (std::sscanf(line, "MemAvailable: %llu kB", &value) == 1) found = true, kilobytes += value;
      // Leaves found unset: without a MemAvailable line this sum is discarded and physical memory
      // is returned.
      if (std::sscanf(line, "SwapFree: %llu kB", &value) == 1) kilobytes += value;
    }
    std::fclose(info);
    if (found) return kilobytes * 1024;
  }
  return static_cast<long double>(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
}

}  // namespace vemo
