/*
 * Forks, redirects the child's standard streams, executes the program and waits for it, turning
 * the wait status and resource usage into a ChildResult.
 */
#include "child_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

namespace vemo::bench {

ChildResult runChild(const std::vector<std::string>& arguments, const std::string& folder,
                     const std::string& consolePath) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::fflush(nullptr);

  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    // Opened before chdir, so a relative consolePath counts from the caller's folder, whereas a
    // relative program path counts from `folder`.
    const int out = ::open(consolePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || ::chdir(folder.c_str()) != 0) _exit(126);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  ChildResult result;
  if (child < 0) return result;
  int status = 0;
  rusage usage{};
  // A signal may interrupt the wait, which is then repeated; any other failure returns the
  // defaults, with succeeded false.
  while (::wait4(child, &status, 0, &usage) < 0)
    if (errno != EINTR) return result;
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.peakMiB = usage.ru_maxrss / 1024.0;  // kibibytes on Linux
  result.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  // After death by a signal exitStatus stays -1.
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

}  // namespace vemo::bench
