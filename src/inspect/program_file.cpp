/*
 * Checks that a path is a regular file, then reads it block by block and hands each line to the
 * reader without its line feed. The descriptor stays open from constructor to destructor; read()
 * goes on from its position and never rewinds, so an object gives its lines once.
 */
#include "inspect/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace vemo::inspect {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

std::string reason() { return std::strerror(errno); }

}  // namespace

ProgramFile::ProgramFile(const std::string& path) : path_(path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw UnreadableProgram("cannot open " + path + ": " + reason());
  struct stat info;
  std::string problem;
  if (::fstat(fd_, &info) != 0) {
    problem = reason();
  } else if (S_ISDIR(info.st_mode)) {
    problem = "it is a folder";
  } else if (!S_ISREG(info.st_mode)) {
    problem = "not a regular file";
  }
  // The destructor does not run when the constructor throws, so the descriptor is closed here; the
  // reason was taken earlier because close() may change errno.
  if (!problem.empty()) {
    ::close(fd_);
    throw UnreadableProgram("cannot read " + path + ": " + problem);
  }
  size_ = static_cast<std::uint64_t>(info.st_size);
}

ProgramFile::~ProgramFile() {
  if (fd_ >= 0) ::close(fd_);
}

ProgramText ProgramFile::read(ProgramReader& reader, const std::function<void(std::uint64_t)>& progress) {
  std::string pending;  // a line that runs on past the end of a block
  std::vector<char> block(kBlock);
  std::uint64_t done = 0;
  for (;;) {
    ssize_t got = ::read(fd_, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw UnreadableProgram("cannot read " + path_ + ": " + reason());
    if (got == 0) break;
    std::string_view bytes(block.data(), static_cast<std::size_t>(got));
    for (std::size_t end; (end = bytes.find('\n')) != std::string_view::npos; bytes.remove_prefix(end + 1)) {
      if (pending.empty()) {
        reader.line(bytes.substr(0, end), true);
      } else {
        pending.append(bytes.substr(0, end));
        reader.line(pending, true);
        pending.clear();
      }
    }
    // A line without its end is held only as long as a line can be.
    if (pending.size() + bytes.size() > kLongestLine) reader.lineTooLong();
    // With "X1.2" at the end of one block and "5 S0" opening the next, the reader gets "X1.25 S0".
    pending.append(bytes);
    done += static_cast<std::uint64_t>(got);
    if (progress) progress(done);
  }
  // Nothing is pending when the file ends in a line feed, so no extra empty line is fed.
  if (!pending.empty()) reader.line(pending, false);
  return reader.finish();
}

}  // namespace vemo::inspect
