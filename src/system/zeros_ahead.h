// Zeros written into a new file on a thread of their own, as far as a
// reach that grows while what the file will hold is still being made (a
// program, while its picture is read). The writes that follow go over
// them into pages the page cache already holds and room the file already
// has: 37 MB written over zeros took 7 to 11 ms here, into a new file 16
// to 23 ms.
//
// The thread writes through a file descriptor of its own, so that the
// file it writes into is the same whatever becomes of the writer's. A
// write that fails (a full disk, a file-size limit) ends the zeros there;
// the file holds zeros up to reached() either way.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "system/helper_thread.h"

namespace vemo {

class ZerosAhead {
 public:
  // How far the zeros should reach now; asked on the thread, again and
  // again until stopped.
  using Reach = std::function<std::uint64_t()>;

  // Starts writing zeros into `fd` from its start; nothing is written when
  // no thread or descriptor can be had.
  ZerosAhead(int fd, Reach reach);
  // Stops as stop() does.
  ~ZerosAhead();
  ZerosAhead(const ZerosAhead&) = delete;
  ZerosAhead& operator=(const ZerosAhead&) = delete;

  // Stops the thread once its write under way is done: nothing is written
  // into the file after it returns.
  void stop();
  // The bytes of zeros written from the file's start.
  std::uint64_t reached() const { return reached_.load(std::memory_order_acquire); }

  static constexpr std::size_t kBytesPerWrite = std::size_t{512} << 10;

 private:
  void writeZeros();
  // Waits up to `pause` for stop(); false once it is stopping.
  bool waitUnlessStopping(std::chrono::microseconds pause);

  const Reach reach_;
  int fd_ = -1;
  std::mutex stopMutex_;
  std::condition_variable stopAsked_;
  bool stopping_ = false;  // under stopMutex_
  std::atomic<std::uint64_t> reached_{0};
  HelperThread thread_;
};

}  // namespace vemo
