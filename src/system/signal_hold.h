// Signals held off the calling thread while something must not be cut in
// two: a file's state on disk, a thread's start (the new thread takes the
// mask it is started with), one abort report.
#pragma once

#include <csignal>

namespace vemo {

class SignalHold {
 public:
  enum Which {
    kAll,        // every signal the process may catch or end by
    kInterrupt,  // the keyboard interrupt alone
  };
  // Faults of the program itself are never held: they keep their usual report.
  explicit SignalHold(Which which = kAll);
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace vemo
