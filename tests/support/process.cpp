/*
 * Starts programs as child processes and gathers what they print, how they end and how much memory
 * they took, with small file helpers for scratch folders. runProgram() reads both outputs through
 * pipes while it waits, so it blocks until the child ends. BackgroundRun returns at once and lets
 * the child write to in-memory files, which finish() reads after the end. Both take the status
 * from waitFor(), and runVemoWithin() adds a time limit on top of BackgroundRun.
 */
#include "support/process.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace vemo::testing {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vemo-test-XXXXXX").string();
  // mkdtemp() replaces the X characters in place, so `pattern` holds the real path only after this
  // call.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // A test may have taken away write permission on the folder, which would keep its entries from
  // being removed. The error code keeps both calls from throwing out of a destructor.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  // A failed open shows here too, since the stream stays in its failed state through the write.
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

bool fileExists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

bool unnamedFilesWork(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::uint64_t openProgramBytes(pid_t pid, const std::string& folder) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code error;
  // When the process is gone, the error code turns this into an empty range and the result is 0.
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    char target[4096];
    const ssize_t size = ::readlink(entry.path().c_str(), target, sizeof target);
    // A file without a name shows as the folder, "#inode" and "(deleted)".
    if (size <= 0 || !std::string_view(target, static_cast<std::size_t>(size)).starts_with(folder + "/")) continue;
    struct stat info;
    // stat() follows the /proc link to the open file itself, so it works even for a file without a
    // name. Empty files and names ending in ".png" are passed over, and the first match gives the
    // size.
    if (::stat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        !std::string_view(target, static_cast<std::size_t>(size)).ends_with(".png"))
      return static_cast<std::uint64_t>(info.st_size);
  }
  return 0;
}

namespace {

// Reads until every write end of the pipe is closed, then closes `fd`, which the caller must not
// use again.
std::string drain(int fd) {
  std::string bytes;
  char chunk[65536];
  for (;;) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got > 0) {
      bytes.append(chunk, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fd);
  return bytes;
}

// Waits for the child's end: its exit status, or 128 + the signal that
// ended it; `peakKb` gets its largest resident size.
int waitFor(pid_t child, long& peakKb) {
  int status = 0;
  struct rusage usage {};
  while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  peakKb = usage.ru_maxrss;
  // An exit with 3 gives 3; an end by SIGKILL, signal 9, gives 128 + 9 = 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

RunResult runVemo(const std::string& workDir, const std::vector<std::string>& args, void (*beforeExec)(),
                  const std::vector<std::string>& environment) {
  return runProgram(VEMO_BINARY, workDir, args, beforeExec, environment);
}

RunResult runProgram(const char* binary, const std::string& workDir, const std::vector<std::string>& args,
                     void (*beforeExec)(), const std::vector<std::string>& environment) {
  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<const char*> argv{binary};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    // The copies made by dup2() lose the close-on-exec flag, so just these three descriptors
    // outlive execv().
    int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, STDIN_FILENO);
    ::dup2(outPipe[1], STDOUT_FILENO);
    ::dup2(errPipe[1], STDERR_FILENO);
    // _exit() skips the exit handlers and stream buffers copied from the parent. A failed execv()
    // ends with 127 as well.
    if (::chdir(workDir.c_str()) != 0) ::_exit(127);
    for (const std::string& entry : environment) ::putenv(const_cast<char*>(entry.c_str()));
    if (beforeExec) beforeExec();
    ::execv(binary, const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  RunResult result;
  // Both pipes must be emptied at the same time: a child blocked on a full error pipe would never
  // close its output, and reading one after the other would hang.
  std::thread errReader([&] { result.err = drain(errPipe[0]); });
  result.out = drain(outPipe[0]);
  errReader.join();
  result.status = waitFor(child, result.peakMemoryKb);
  return result;
}

namespace {

// The whole of an in-memory file written by a child.
std::string contents(int fd) {
  // The child's descriptor shares its file offset with this one, which therefore stands after the
  // last write until it is moved back.
  std::string bytes;
  ::lseek(fd, 0, SEEK_SET);
  char chunk[65536];
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, static_cast<std::size_t>(got));
  ::close(fd);
  return bytes;
}

}  // namespace

BackgroundRun::BackgroundRun(const std::string& workDir, const std::vector<std::string>& args, bool closedConsole,
                             void (*beforeExec)(), const std::vector<std::string>& environment) {
  // Unlike a pipe, an in-memory file needs no reader to keep the child from blocking.
  out_ = ::memfd_create("vemo-out", MFD_CLOEXEC);
  err_ = ::memfd_create("vemo-err", MFD_CLOEXEC);
  int console[2];
  if (out_ < 0 || err_ < 0 || ::pipe2(console, O_CLOEXEC) != 0) throw std::runtime_error("cannot make the outputs");
  std::vector<const char*> argv{VEMO_BINARY};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(console[0]);  // the reader is gone before the first line
    int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, STDIN_FILENO);
    ::dup2(closedConsole ? console[1] : out_, STDOUT_FILENO);
    ::dup2(err_, STDERR_FILENO);
    if (::chdir(workDir.c_str()) != 0) ::_exit(127);
    for (const std::string& entry : environment) ::putenv(const_cast<char*>(entry.c_str()));
    if (beforeExec) beforeExec();
    ::execv(VEMO_BINARY, const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  ::close(console[0]);
  ::close(console[1]);
}

BackgroundRun::~BackgroundRun() {
  // finish() leaves -1 here, and kill() with -1 would signal every process the user may signal.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
  if (err_ >= 0) ::close(err_);
}

bool BackgroundRun::stopWhenWritten(const std::string& folder, std::uint64_t bytes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < deadline) {
    // The converter is stopped before its file is measured, so it cannot write on between the
    // check and the return.
    if (::kill(pid_, SIGSTOP) != 0) return false;
    int status;
    // kill() may return before the stop takes effect; WUNTRACED makes waitpid() report the stop as
    // well as an end.
    if (::waitpid(pid_, &status, WUNTRACED) != pid_ || !WIFSTOPPED(status)) return false;
    // The converter stays stopped on success, so call resume() or end it by a signal before
    // finish(), which would otherwise wait forever.
    if (openProgramBytes(pid_, folder) >= bytes) return true;
    resume();
    ::usleep(200);
  }
  return false;
}

void BackgroundRun::signal(int signalNumber) const { ::kill(pid_, signalNumber); }

void BackgroundRun::resume() const { ::kill(pid_, SIGCONT); }

// Call this once at most: it gives up the process and both output files.
RunResult BackgroundRun::finish() {
  result_.status = waitFor(pid_, result_.peakMemoryKb);
  pid_ = -1;
  result_.out = contents(out_);
  result_.err = contents(err_);
  // contents() has closed both files, and their numbers may be in use again, so the destructor
  // must not close them.
  out_ = err_ = -1;
  return result_;
}

TimedRun runVemoWithin(const std::string& workDir, const std::vector<std::string>& args, std::chrono::seconds limit) {
  const auto start = std::chrono::steady_clock::now();
  BackgroundRun converter(workDir, args);
  siginfo_t info{};
  while (std::chrono::steady_clock::now() - start < limit) {
    info.si_pid = 0;
    // WNOWAIT leaves the ended child to be collected by finish(), which still needs its status and
    // memory use.
    if (::waitid(P_PID, static_cast<id_t>(converter.pid()), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid)
      break;
    ::usleep(2000);
  }
  // No process id means that the limit passed first; the run then ends with status 137 unless the
  // converter finished just before the signal.
  if (!info.si_pid) converter.signal(SIGKILL);
  TimedRun timed{converter.finish(), 0};
  timed.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return timed;
}

// The lines "a" and "b" give "a\nb\n"; an empty list gives an empty text.
std::string settingsText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace vemo::testing
