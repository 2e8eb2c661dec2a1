/*
 * Blocks a set of signals in the calling thread for the object's lifetime.
 */
#include "system/signal_hold.h"

#include <pthread.h>

#include <initializer_list>

namespace vemo {

SignalHold::SignalHold(Which which) {
  sigset_t held;
  if (which == kInterrupt) {
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
  } else {
    sigfillset(&held);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) sigdelset(&held, fault);
  }
  pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

// Restoring the saved mask, not unblocking, keeps an outer hold in force.
SignalHold::~SignalHold() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace vemo
