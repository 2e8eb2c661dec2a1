// One measured child process: wall time from its start to its end, and its
// peak resident memory as the kernel reports it on wait.
#pragma once

#include <string>
#include <vector>

namespace vemo::bench {

struct ChildResult {
  double seconds = 0;
  double peakMiB = 0;
  bool succeeded = false;  // exited with status 0
  int exitStatus = -1;     // when it exited
  int signal = 0;          // when a signal ended it (SIGKILL: the kernel's out-of-memory killer, say)
};

// Runs `arguments` (the program first, found by its path) in `folder`, with
// standard input from /dev/null and standard output and error to
// `consolePath`. The peak memory counts from the exec on, so the caller's
// own size must stay small.
ChildResult runChild(const std::vector<std::string>& arguments, const std::string& folder,
                     const std::string& consolePath);

}  // namespace vemo::bench
