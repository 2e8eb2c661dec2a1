/*
 * Creates or empties a file and fills it with the given number of 'X' bytes, a block at a time.
 */
#include "program_size_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "system/program_buffer.h"

namespace vemo::bench {

bool writeProgramSizedFile(const char* outputPath, std::uint64_t bytes) {
  const int fd = ::open(outputPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  std::vector<char> block(ProgramBuffer::kBlockSize, 'X');
  for (std::uint64_t left = bytes; left > 0;) {
    const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
    const ssize_t written = ::write(fd, block.data(), size);
    if (written <= 0) {
      ::close(fd);
      return false;
    }
    // A write may take fewer bytes than asked, so only those taken are subtracted and the loop
    // asks again.
    left -= static_cast<std::uint64_t>(written);
  }
  return ::close(fd) == 0;
}

}  // namespace vemo::bench
