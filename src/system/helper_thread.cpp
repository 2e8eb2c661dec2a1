#include "system/helper_thread.h"

#include <sched.h>
#include <signal.h>

#include <cerrno>
#include <exception>
#include <memory>
#include <system_error>

#include "system/signal_hold.h"

namespace vemo {
namespace {

struct Starting {
  std::function<void()> body;
  cpu_set_t cores;          // where the thread may run once it runs
  bool movedAside = false;  // started away from its creator's core
};

void* run(void* argument) {
  std::unique_ptr<Starting> start(static_cast<Starting*>(argument));
  if (start->movedAside) pthread_setaffinity_np(pthread_self(), sizeof start->cores, &start->cores);
  try {
    start->body();
  } catch (...) {
    std::terminate();
  }
  return nullptr;
}

// Every core the calling thread may use but the one it runs on, when it
// may use others.
bool anotherCore(Starting& start, pthread_attr_t& attributes) {
  const int here = sched_getcpu();
  if (here < 0 || here >= CPU_SETSIZE) return false;
  if (sched_getaffinity(0, sizeof start.cores, &start.cores) != 0) return false;
  if (!CPU_ISSET(here, &start.cores) || CPU_COUNT(&start.cores) < 2) return false;
  cpu_set_t elsewhere = start.cores;
  CPU_CLR(here, &elsewhere);
  return pthread_attr_setaffinity_np(&attributes, sizeof elsewhere, &elsewhere) == 0;
}

// Attributes with the helpers' stack; the caller destroys them.
int initAttributes(pthread_attr_t& attributes) {
  if (const int failed = pthread_attr_init(&attributes)) return failed;
  const int failed = pthread_attr_setstacksize(&attributes, HelperThread::kStackBytes);
  if (failed) pthread_attr_destroy(&attributes);
  return failed;
}

int create(pthread_t& thread, Starting& start, bool elsewhere) {
  pthread_attr_t attributes;
  if (const int failed = initAttributes(attributes)) return failed;
  start.movedAside = elsewhere && anotherCore(start, attributes);
  int failed = pthread_create(&thread, &attributes, run, &start);
  pthread_attr_destroy(&attributes);
  if (failed == EINVAL && start.movedAside) {
    // The cores allowed changed meanwhile: wherever the system puts it.
    start.movedAside = false;
    if ((failed = initAttributes(attributes)) != 0) return failed;
    failed = pthread_create(&thread, &attributes, run, &start);
    pthread_attr_destroy(&attributes);
  }
  return failed;
}

}  // namespace

HelperThread::HelperThread(std::function<void()> body, Start where) {
  auto start = std::make_unique<Starting>();
  start->body = std::move(body);
  int failed;
  {
    SignalHold hold;  // the thread takes none of them
    failed = create(thread_, *start, where == Start::kElsewhere);
  }
  if (failed) throw std::system_error(failed, std::generic_category(), "cannot start a thread");
  start.release();  // the thread's own now
  joinable_ = true;
}

HelperThread& HelperThread::operator=(HelperThread&& other) noexcept {
  if (joinable_) std::terminate();
  thread_ = other.thread_;
  joinable_ = std::exchange(other.joinable_, false);
  return *this;
}

HelperThread::~HelperThread() {
  if (joinable_) std::terminate();
}

void HelperThread::join() {
  if (!joinable_) return;
  pthread_join(thread_, nullptr);
  joinable_ = false;
}

}  // namespace vemo
