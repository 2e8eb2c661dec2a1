// A file held in memory with a path that readers can open: the fuzz
// targets write each input there and read it back through the readers.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vemo::testing {

class MemoryFile {
 public:
  explicit MemoryFile(const char* name) : descriptor_(::memfd_create(name, MFD_CLOEXEC)) {
    if (descriptor_ < 0) fail("memfd_create");
    path_ = "/proc/self/fd/" + std::to_string(descriptor_);
  }
  // The file's contents replaced by `size` bytes of `data`.
  void write(const std::uint8_t* data, std::size_t size) const {
    if (::ftruncate(descriptor_, 0) != 0 || ::pwrite(descriptor_, data, size, 0) != static_cast<ssize_t>(size))
      fail("writing the file");
  }
  const char* path() const { return path_.c_str(); }

 private:
  [[noreturn]] static void fail(const char* what) {
    std::perror(what);
    std::abort();
  }
  int descriptor_;
  std::string path_;
};

}  // namespace vemo::testing
