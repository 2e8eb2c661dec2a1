#include "system/zeros_ahead.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace vemo {
namespace {

// Never written: its pages are the system's page of zeros.
char gZeros[ZerosAhead::kBytesPerWrite];

// How long the thread waits before it asks again how far to reach, at
// first and at most: a reach that grows slowly (a program of few runs) is
// asked less often, each pause twice the last, until the zeros can go on.
constexpr std::chrono::microseconds kFirstPause{200}, kLongestPause{3200};

// The zeros go in steps of this size.
constexpr std::uint64_t kStep = std::uint64_t{64} << 10;

}  // namespace

ZerosAhead::ZerosAhead(int fd, Reach reach) : reach_(std::move(reach)) {
  fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (fd_ < 0) return;
  try {
    thread_ = HelperThread([this] { writeZeros(); }, HelperThread::Start::kElsewhere);
  } catch (const std::system_error&) {
    // No thread: the program is written into a new file, as without.
  }
}

ZerosAhead::~ZerosAhead() { stop(); }

void ZerosAhead::stop() {
  {
    const std::lock_guard<std::mutex> lock(stopMutex_);
    stopping_ = true;
  }
  stopAsked_.notify_one();
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool ZerosAhead::waitUnlessStopping(std::chrono::microseconds pause) {
  std::unique_lock<std::mutex> lock(stopMutex_);
  return !stopAsked_.wait_for(lock, pause, [this] { return stopping_; });
}

void ZerosAhead::writeZeros() {
  std::uint64_t reached = 0;
  std::chrono::microseconds pause = kFirstPause;
  while (true) {
    const std::uint64_t reach = reach_();
    // Whole steps only: no write of a few bytes for every few rows.
    const std::uint64_t size =
        std::min<std::uint64_t>(reach > reached ? (reach - reached) / kStep * kStep : 0, kBytesPerWrite);
    if (size == 0) {
      if (!waitUnlessStopping(pause)) return;
      pause = std::min(2 * pause, kLongestPause);
      continue;
    }
    pause = kFirstPause;
    if (!waitUnlessStopping(std::chrono::microseconds{0})) return;
    const ssize_t written = ::pwrite(fd_, gZeros, static_cast<std::size_t>(size), static_cast<off_t>(reached));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    reached += static_cast<std::uint64_t>(written);
    reached_.store(reached, std::memory_order_release);
  }
}

}  // namespace vemo
