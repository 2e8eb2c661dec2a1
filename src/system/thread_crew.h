// Helper threads started before their work is known, so that starting
// them is off the path of the work: some tenths of a millisecond for eight
// threads, which a small board's program takes a few milliseconds to make.
// Each waits for the crew's task, runs it once and ends; the next task
// has threads of its own.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "system/helper_thread.h"

namespace vemo {

class ThreadCrew {
 public:
  ThreadCrew() = default;
  ThreadCrew(const ThreadCrew&) = delete;
  ThreadCrew& operator=(const ThreadCrew&) = delete;
  // Threads still waiting end without a task; one under way is waited for.
  ~ThreadCrew();

  // Starts `count` threads for the next task from a thread of their own,
  // while the caller goes on; fewer where no more threads can be had.
  void startAhead(unsigned count);
  // The threads asked for ahead, all started or failed.
  unsigned startedAhead();

  // Runs `task(k)` on `count` threads, k from 0, and returns how many run
  // it: those started ahead, and more started here where they fall short;
  // fewer where no more threads can be had. Those started ahead beyond
  // `count` end. `task` must not throw.
  unsigned run(unsigned count, std::function<void(unsigned)> task);
  // Waits until every thread of the task has ended; then the crew takes
  // the next.
  void join();

 private:
  void serve(unsigned k);
  void startThreads(unsigned count);

  std::optional<HelperThread> starter_;
  std::vector<HelperThread> threads_;
  std::mutex mutex_;
  std::condition_variable given_;
  std::function<void(unsigned)> task_;
  unsigned taskCount_ = 0;
  bool released_ = false;  // the task given, or none to come
};

}  // namespace vemo
