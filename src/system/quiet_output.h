// Keeps the image library's noise off the console: some of the libraries
// it uses print warnings straight to standard error.
#pragma once

namespace vemo {

// Sends standard output and standard error to /dev/null while it is alive.
class QuietOutput {
 public:
  QuietOutput();
  ~QuietOutput();
  QuietOutput(const QuietOutput&) = delete;
  QuietOutput& operator=(const QuietOutput&) = delete;

 private:
  int savedOut_ = -1;
  int savedErr_ = -1;
};

// The descriptor of the real standard error, also while a QuietOutput has
// sent it away: where an abort report must go. Async-signal-safe.
int realStandardError();

}  // namespace vemo
