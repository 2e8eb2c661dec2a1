// The threads that help the calling thread. They take no signals: a
// signal's handler must run on the thread that owns the program file and
// the terminal.
//
// Left to itself, the system starts a new thread on its creator's core,
// where it waits until the creator lets go of the core, or pushes the
// creator aside until the load is spread: up to a millisecond. A helper
// whose creator goes on working (the picture's decoder) is therefore
// started on another core; one that its creator waits for at once (the
// row bands' workers) is best left where the system puts it, on a core
// that is awake, and so is the page filler, which slows the reader down
// when it takes pages beside it from the start.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <utility>

namespace vemo {

class HelperThread {
 public:
  enum class Start { kHere, kElsewhere };

  // Every helper's stack. Their work takes a few kilobytes of it; the
  // system's usual 8 MiB for each of a dozen helpers would overflow the
  // C library's store of stacks kept for reuse (40 MiB), and a stack that
  // does not fit there is unmapped as its thread is joined, which makes
  // every core the process ran on flush its address translations.
  static constexpr std::size_t kStackBytes = std::size_t{1} << 20;

  HelperThread() = default;
  // Starts `body`, on another core than this thread's with kElsewhere;
  // throws std::system_error, as std::thread does, when no thread can be
  // had.
  explicit HelperThread(std::function<void()> body, Start start = Start::kHere);
  HelperThread(HelperThread&& other) noexcept
      : thread_(other.thread_), joinable_(std::exchange(other.joinable_, false)) {}
  HelperThread& operator=(HelperThread&& other) noexcept;
  // As std::thread: a thread still joinable here ends the process.
  ~HelperThread();

  bool joinable() const { return joinable_; }
  void join();

 private:
  pthread_t thread_{};
  bool joinable_ = false;
};

}  // namespace vemo
