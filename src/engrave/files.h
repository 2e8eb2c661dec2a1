// Small file-system helpers that the converter and vemo-inspect share.
#pragma once

#include <cstddef>
#include <string>

namespace vemo {

// Writes all `size` bytes to `fd`, going on after an interrupted write;
// false when a write fails or takes nothing. Async-signal-safe.
bool writeAll(int fd, const char* bytes, std::size_t size);

// Whether both paths name one existing file (the same device and inode,
// through any links).
bool sameFile(const std::string& a, const std::string& b);

}  // namespace vemo
