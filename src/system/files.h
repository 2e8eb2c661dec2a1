// Small file-system helpers that the converter and vemo-inspect share.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vemo {

// Writes all `size` bytes to `fd`, going on after an interrupted write;
// false when a write fails or takes nothing. Async-signal-safe.
bool writeAll(int fd, const char* bytes, std::size_t size);
// The same for `count` pieces, one after the other, written at `offset` of
// the file: at most `mostPerWrite` bytes a write (a large write makes the
// system look for large runs of free memory, which can take long), each
// write but the last ending on a whole page of the file.
bool writeAll(int fd, const iovec* pieces, std::size_t count, std::uint64_t offset, std::size_t mostPerWrite);

// Reads all `size` bytes at `offset` of `fd`, going on after a short or
// interrupted read; false at the end of the file or on an error.
bool readAll(int fd, void* bytes, std::size_t size, std::uint64_t offset);

// Whether both paths name one existing file (the same device and inode,
// through any links).
bool sameFile(const std::string& a, const std::string& b);

}  // namespace vemo
