#include "system/thread_crew.h"

#include <algorithm>
#include <new>
#include <utility>

namespace vemo {

ThreadCrew::~ThreadCrew() {
  startedAhead();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
  }
  given_.notify_all();
  join();
}

void ThreadCrew::startAhead(unsigned count) {
  if (starter_ || count == 0) return;
  try {
    // The caller goes on working: the starter begins on another core.
    starter_.emplace([this, count] { startThreads(count); }, HelperThread::Start::kElsewhere);
  } catch (...) {
    // No thread to start them: run() starts them all.
  }
}

unsigned ThreadCrew::startedAhead() {
  if (starter_) {
    starter_->join();
    starter_.reset();
  }
  return static_cast<unsigned>(threads_.size());
}

unsigned ThreadCrew::run(unsigned count, std::function<void(unsigned)> task) {
  startedAhead();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = std::move(task);
    taskCount_ = count;
    released_ = true;
  }
  given_.notify_all();
  startThreads(count);
  return std::min(count, static_cast<unsigned>(threads_.size()));
}

void ThreadCrew::join() {
  for (HelperThread& thread : threads_) thread.join();
  threads_.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  task_ = nullptr;
  taskCount_ = 0;
  released_ = false;
}

// Up to `count` threads in all.
void ThreadCrew::startThreads(unsigned count) {
  if (threads_.size() >= count) return;
  try {
    threads_.reserve(count);
  } catch (const std::bad_alloc&) {
    return;
  }
  for (auto k = static_cast<unsigned>(threads_.size()); k < count; ++k) {
    try {
      threads_.emplace_back([this, k] { serve(k); });
    } catch (...) {
      break;
    }
  }
}

void ThreadCrew::serve(unsigned k) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    given_.wait(lock, [this] { return released_; });
    if (k >= taskCount_) return;
  }
  // Set before the release and never again.
  task_(k);
}

}  // namespace vemo
