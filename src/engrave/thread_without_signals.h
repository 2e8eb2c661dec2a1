// Threads that take no signals: a signal's handler must run on the thread
// that owns the program file and the terminal, never on a helper.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <thread>
#include <utility>

namespace vemo {

// Starts `body` on a new thread with every signal blocked there; throws as
// std::thread does when no thread can be had.
template <class Body>
std::thread threadWithoutSignals(Body&& body) {
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &previous);
  struct Restore {
    const sigset_t& previous;
    ~Restore() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
  } restore{previous};
  return std::thread(std::forward<Body>(body));
}

}  // namespace vemo
