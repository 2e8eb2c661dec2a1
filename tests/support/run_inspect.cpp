/*
 * Starts the built binary as a child whose two output streams go to in-memory files, waits for it
 * to end and only then reads both files whole. Its exit code or fatal signal is folded into one
 * status number.
 */
#include "support/run_inspect.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace vemo::testing {
namespace {

// The whole of an in-memory file written by the child.
std::string contents(int fd) {
  // The child wrote through the same open file, so the offset stands behind its last byte and must
  // go back to 0 first.
  std::string bytes;
  ::lseek(fd, 0, SEEK_SET);
  char chunk[65536];
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<std::size_t>(got));
  ::close(fd);
  return bytes;
}

}  // namespace

RunResult runInspect(const std::string& workDir, const std::vector<std::string>& args) {
  // Files, not pipes: nothing to drain while the child runs.
  int out = ::memfd_create("inspect-out", MFD_CLOEXEC), err = ::memfd_create("inspect-err", MFD_CLOEXEC);
  if (out < 0 || err < 0) throw std::runtime_error("memfd_create failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The copies at 1 and 2 lose the close-on-exec flag and survive into the program; the originals
  // close there.
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  std::vector<char*> argv{const_cast<char*>(VEMO_INSPECT_BINARY)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t child;
  // posix_spawn returns the error number itself, so any value but 0 is a failure.
  int failed = ::posix_spawn(&child, VEMO_INSPECT_BINARY, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error("cannot start vemo-inspect");
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  RunResult result;
  result.out = contents(out);
  result.err = contents(err);
  // Exit code 3 gives 3; an end by SIGKILL (9) gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace vemo::testing
