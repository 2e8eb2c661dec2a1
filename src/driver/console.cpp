#include "driver/console.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace vemo {
namespace {

// State the signal handlers read. Plain globals of lock-free types, set
// before the handlers can need them.
volatile std::sig_atomic_t gReportFd = STDERR_FILENO;
volatile std::sig_atomic_t gTerminalSaved = 0;
termios gSavedTerminal;
AbortCloser volatile gAbortCloser = nullptr;

void writeAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // the console is gone; the run goes on without it
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

void restoreTerminal() {
  if (gTerminalSaved) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTerminal);
    gTerminalSaved = 0;
  }
}

void closeOpenFiles() {
  if (AbortCloser closer = gAbortCloser) {
    gAbortCloser = nullptr;
    closer();
  }
}

extern "C" void onInterrupt(int) {
  closeOpenFiles();
  restoreTerminal();
  writeAll(gReportFd, kInterruptReport.data(), kInterruptReport.size());
  ::_exit(static_cast<int>(RuntimeError::kInterrupted));
}

extern "C" void onTermination(int signalNumber) {
  restoreTerminal();
  // The signal is blocked while its handler runs: with the default action
  // back in place it ends the process as usual once the handler returns.
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

void catchUnlessIgnored(int signalNumber, void (*handler)(int)) {
  struct sigaction current {};
  ::sigaction(signalNumber, nullptr, &current);
  if (current.sa_handler == SIG_IGN) return;  // e.g. started with nohup
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int blocked : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&action.sa_mask, blocked);
  ::sigaction(signalNumber, &action, nullptr);
}

// A terminal that has gone away reads as "no key" for ever; a key wait that
// outlives its terminal (SIGHUP ignored) must end instead of polling on.
bool terminalGone() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return ::poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void sleepMilliseconds(long milliseconds) {
  timespec remaining{0, milliseconds * 1000000L};
  while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

[[noreturn]] void endRun(int status) {
  restoreTerminal();
  std::exit(status);
}

}  // namespace

void consoleWrite(std::string_view bytes) { writeAll(STDOUT_FILENO, bytes.data(), bytes.size()); }

void consoleLine(std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text).append("\r\n");
  consoleWrite(line);
}

void clearConsole() {
  if (!::isatty(STDOUT_FILENO)) return;
  // Home, then erase the visible screen; the scroll-back stays.
  consoleWrite("\x1b[H\x1b[2J");
}

void waitForKey() {
  if (!::isatty(STDIN_FILENO)) return;
  termios saved;
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
  gSavedTerminal = saved;
  // The handlers may read the copy as soon as the flag says it is there.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gTerminalSaved = 1;
  termios keys = saved;
  // Keys one at a time without echo; ISIG stays on so Ctrl+C interrupts.
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keys.c_cc[VMIN] = 0;
  keys.c_cc[VTIME] = 0;
  // TCSANOW keeps what was typed during the run: such a key ends the wait.
  ::tcsetattr(STDIN_FILENO, TCSANOW, &keys);
  for (;;) {
    sleepMilliseconds(25);
    char pending[64];  // a cursor key arrives as several bytes: take them all
    ssize_t got = ::read(STDIN_FILENO, pending, sizeof pending);
    if (got > 0) break;
    if (got < 0 && errno != EINTR && errno != EAGAIN) break;  // no keyboard any more
    if (got == 0 && terminalGone()) break;
  }
  restoreTerminal();
}

void failureStop(std::string_view message) {
  consoleLine(message);
  waitForKey();
  endRun(0);
}

namespace {

// The report that runFailure writes to standard error.
std::string abortReport(RuntimeError error, int line) {
  if (error == RuntimeError::kInterrupted) return std::string(kInterruptReport);
  if (error == RuntimeError::kOutOfMemory) return "\nAborting due to runtime error 4 (out of memory)\n\n";
  const char* message = error == RuntimeError::kFileNotFound ? "file not found" : "file I/O error";
  char text[160];
  int size = std::snprintf(text, sizeof text, "\nAborting due to runtime error %d (%s) at line %d of Vemo()\n\n",
                           static_cast<int>(error), message, line);
  return std::string(text, static_cast<std::size_t>(size));
}

}  // namespace

void runFailure(RuntimeError error, int line) {
  sigset_t interrupt;
  sigemptyset(&interrupt);
  sigaddset(&interrupt, SIGINT);
  ::sigprocmask(SIG_BLOCK, &interrupt, nullptr);  // one report only
  closeOpenFiles();
  std::string report = abortReport(error, line);
  writeAll(gReportFd, report.data(), report.size());
  endRun(static_cast<int>(error));
}

void setAbortCloser(AbortCloser closer) { gAbortCloser = closer; }

void installSignalHandlers() {
  catchUnlessIgnored(SIGINT, onInterrupt);
  for (int ending : {SIGTERM, SIGHUP, SIGQUIT}) catchUnlessIgnored(ending, onTermination);
  // Beyond a file-size limit the write fails and is reported, instead of
  // the process being killed with a half-written program on disk.
  std::signal(SIGXFSZ, SIG_IGN);
}

QuietOutput::QuietOutput() {
  std::fflush(nullptr);
  int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (devNull < 0) return;
  savedOut_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  savedErr_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (savedErr_ >= 0) gReportFd = savedErr_;
  if (savedOut_ >= 0) ::dup2(devNull, STDOUT_FILENO);
  if (savedErr_ >= 0) ::dup2(devNull, STDERR_FILENO);
  ::close(devNull);
}

QuietOutput::~QuietOutput() { end(); }

void QuietOutput::end() {
  std::fflush(nullptr);  // whatever the library left in stdio buffers goes to /dev/null too
  if (savedOut_ >= 0) {
    ::dup2(savedOut_, STDOUT_FILENO);
    ::close(savedOut_);
    savedOut_ = -1;
  }
  if (savedErr_ >= 0) {
    ::dup2(savedErr_, STDERR_FILENO);
    gReportFd = STDERR_FILENO;
    ::close(savedErr_);
    savedErr_ = -1;
  }
}

}  // namespace vemo
