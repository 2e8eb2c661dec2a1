#include "system/files.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace vemo {

bool writeAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool readAll(int fd, void* bytes, std::size_t size, std::uint64_t offset) {
  auto* to = static_cast<char*>(bytes);
  while (size > 0) {
    const ssize_t got = ::pread(fd, to, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    to += got;
    offset += static_cast<std::uint64_t>(got);
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

bool writeAll(int fd, const iovec* pieces, std::size_t count, std::uint64_t offset, std::size_t mostPerWrite) {
  constexpr std::size_t kPage = 4096;
  constexpr int kMostPieces = 256;  // a write of a megabyte of short rows
  iovec batch[kMostPieces];
  std::size_t k = 0, into = 0;  // the next piece, and how much of it is written
  while (k < count) {
    // The next pieces, up to `mostPerWrite` bytes and, when there are more,
    // to the end of a page of the file: a write that ends inside a page
    // makes the next one start there again.
    const std::size_t most = std::max(kPage, mostPerWrite - static_cast<std::size_t>(offset % kPage));
    int used = 0;
    std::size_t size = 0;
    for (std::size_t j = k, from = into; j < count && used < kMostPieces && size < most; ++j, from = 0) {
      const std::size_t take = std::min(pieces[j].iov_len - from, most - size);
      if (take == 0) continue;
      batch[used++] = {static_cast<char*>(pieces[j].iov_base) + from, take};
      size += take;
    }
    if (size == 0) return true;
    const ssize_t written = ::writev(fd, batch, used);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) return false;
    offset += static_cast<std::uint64_t>(written);
    // On past what was written.
    for (auto done = static_cast<std::size_t>(written); done > 0;) {
      const std::size_t step = std::min(done, pieces[k].iov_len - into);
      done -= step;
      into += step;
      if (into == pieces[k].iov_len) {
        ++k;
        into = 0;
      }
    }
    while (k < count && pieces[k].iov_len == 0) ++k;
  }
  return true;
}

bool sameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace vemo
