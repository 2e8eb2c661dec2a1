/*
 * Owns the program's file descriptor from create() until finish(), abandon() or the interrupt
 * handler closes it; each leaves it at -1, which tells the destructor that nothing is left to
 * remove.
 */
#include "engrave/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include "engrave/files.h"

namespace vemo {
namespace {

// The program the interrupt handler finishes, while one is open.
OutputFile* volatile gOpenOutput = nullptr;

}  // namespace

bool OutputFile::create(const std::string& path) {
  path_ = path;
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) return false;
  gOpenOutput = this;
  return true;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) abandon();
}

bool OutputFile::deliver(const char* bytes, std::size_t size) {
  if (writeAll(fd_, bytes, size)) return true;
  abandon();
  return false;
}

bool OutputFile::finish() {
  flush();
  // A failed deliver() has already closed and removed the file through abandon(), so nothing is
  // left to do.
  if (failed()) return false;
  gOpenOutput = nullptr;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) == 0) return true;
  ::unlink(path_.c_str());
  return false;
}

void OutputFile::abandon() {
  // Cleared before the close, so that an interrupt in between finds no open program.
  gOpenOutput = nullptr;
  ::close(fd_);
  fd_ = -1;
  ::unlink(path_.c_str());
}

void OutputFile::keepWholeLinesOnInterrupt() {
  OutputFile* open = gOpenOutput;
  if (!open || open->fd_ < 0) return;
  gOpenOutput = nullptr;
  writeAll(open->fd_, open->data(), open->wholeLineBytes());
  ::close(open->fd_);
  open->fd_ = -1;
}

}  // namespace vemo
