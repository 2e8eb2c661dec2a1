#include "engrave/output_file.h"

#include <csignal>
#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "driver/console.h"

namespace vemo {
namespace {

// The interrupt handler reads the buffer: keep it away while the buffer
// moves or is written out.
class InterruptHold {
 public:
  InterruptHold() {
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    ::sigprocmask(SIG_BLOCK, &interrupt, &previous_);
  }
  ~InterruptHold() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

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

OutputFile* volatile gOpenOutput = nullptr;

}  // namespace

ProgramBuffer::ProgramBuffer() : storage_(new char[2 * kBlockSize]), capacity_(2 * kBlockSize) {
  data_ = end_ = storage_.get();
  capacityEnd_ = data_ + capacity_;
}

void ProgramBuffer::makeRoom(std::size_t size) {
  InterruptHold hold;
  std::size_t whole = wholeLines_.load(std::memory_order_relaxed);
  if (whole > 0) {
    deliver(data_, whole);
    std::size_t tail = static_cast<std::size_t>(end_ - data_) - whole;
    std::memmove(data_, data_ + whole, tail);
    end_ = data_ + tail;
    wholeLines_.store(0, std::memory_order_relaxed);
  }
  std::size_t used = static_cast<std::size_t>(end_ - data_);
  if (capacity_ - used < size) {
    capacity_ = used + size + kBlockSize;
    std::unique_ptr<char[]> larger(new char[capacity_]);
    std::memcpy(larger.get(), data_, used);
    storage_ = std::move(larger);
    data_ = storage_.get();
    end_ = data_ + used;
    capacityEnd_ = data_ + capacity_;
  }
}

void ProgramBuffer::flush() {
  InterruptHold hold;
  if (end_ > data_) deliver(data_, static_cast<std::size_t>(end_ - data_));
  end_ = data_;
  wholeLines_.store(0, std::memory_order_relaxed);
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) runFailure(RuntimeError::kFileNotFound, kOutputCheckLine);
  gOpenOutput = this;
  setAbortCloser(&OutputFile::closeOnAbort);
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) abandon();
}

void OutputFile::deliver(const char* bytes, std::size_t size) {
  if (!writeAll(fd_, bytes, size)) failWrite();
}

void OutputFile::close() {
  flush();
  setAbortCloser(nullptr);
  gOpenOutput = nullptr;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    ::unlink(path_.c_str());
    runFailure(RuntimeError::kFileIo, kOutputCheckLine);
  }
}

void OutputFile::abandon() {
  setAbortCloser(nullptr);
  gOpenOutput = nullptr;
  ::close(fd_);
  fd_ = -1;
  // A partial program never switches the laser off: it must not be run.
  ::unlink(path_.c_str());
}

void OutputFile::failWrite() {
  abandon();
  runFailure(RuntimeError::kFileIo, kOutputCheckLine);
}

void OutputFile::closeOnAbort() {
  OutputFile* open = gOpenOutput;
  if (!open || open->fd_ < 0) return;
  writeAll(open->fd_, open->data(), open->wholeLineBytes());
  ::close(open->fd_);
}

}  // namespace vemo
