/*
 * Writes a whole buffer to a descriptor and tells whether two paths lead to one file.
 */
#include "engrave/files.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace vemo {

bool writeAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // Trying again after a write that took nothing could loop for ever.
    if (written == 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// If either path cannot be examined, for example because it does not exist yet, the answer is
// false.
bool sameFile(const std::string& a, const std::string& b) {
  struct stat first, second;
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace vemo
