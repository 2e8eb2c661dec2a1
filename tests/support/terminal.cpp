/*
 * Forks a child onto a new pseudo-terminal, with its standard error on a pipe, and holds it
 * stopped before exec until it is continued. Output moves only in pump(), which collects from both
 * descriptors into screen_ and errors_; the waiting methods call it in a loop and check a deadline
 * between turns. reap() alone takes the child's status and sets ended_, which the other methods
 * consult to know whether the process number is still theirs.
 */
#include "support/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <stdexcept>

namespace vemo::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Appends what can be read from `fd` now; false once it can give no more.
bool readAvailable(int fd, std::string& into) {
  char chunk[65536];
  for (;;) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got > 0) {
      into.append(chunk, static_cast<std::size_t>(got));
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // The descriptors are non-blocking, so EAGAIN means empty for now, with the source still open.
    if (got < 0 && errno == EAGAIN) return true;
    return false;  // end of the pipe, or EIO once the terminal's other side is closed
  }
}

// The child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void becomeConverter(const std::string& workDir, const std::vector<const char*>& argv, int errorPipe,
                                  const std::vector<int>& ignored, void (*beforeExec)()) {
  ::dup2(errorPipe, STDERR_FILENO);
  // The test runner may have been started with signals ignored or blocked
  // (a background job ignores SIGINT): give the program a plain start.
  for (int signalNumber : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(signalNumber, SIG_DFL);
  // Comes after the defaults, so a signal in both lists ends up ignored. Ignored signals stay
  // ignored across exec.
  for (int signalNumber : ignored) ::signal(signalNumber, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  rlimit noCore{0, 0};  // SIGQUIT would leave a core file behind
  ::setrlimit(RLIMIT_CORE, &noCore);
  // _exit leaves alone the exit handlers and unwritten buffers copied from the test process.
  if (::chdir(workDir.c_str()) != 0) ::_exit(127);
  if (beforeExec) beforeExec();
  ::raise(SIGSTOP);  // held until start()
  ::execv(VEMO_BINARY, const_cast<char* const*>(argv.data()));
  ::_exit(127);
}

}  // namespace

TerminalRun::TerminalRun(const std::string& workDir, const std::vector<std::string>& args,
                         const std::vector<int>& ignored, void (*beforeExec)()) {
  int errorPipe[2];
  // Both ends close at exec, but the child's dup2 onto standard error drops that flag, so the
  // program keeps just that one.
  if (::pipe2(errorPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // Built before the fork, as the child may not allocate. The pointers lead into `args`.
  std::vector<const char*> argv{VEMO_BINARY};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  // The kernel's default settings of a new terminal: canonical input with
  // echo, signals from the keyboard, CR LF on output.
  pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) becomeConverter(workDir, argv, errorPipe[1], ignored, beforeExec);
  ::close(errorPipe[1]);
  // With the parent's write end closed, the pipe ends once the child's copies are gone; otherwise
  // finish() would wait for it until its timeout.
  errorPipe_ = errorPipe[0];
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(errorPipe_, F_SETFL, ::fcntl(errorPipe_, F_GETFL) | O_NONBLOCK);
  reap(WUNTRACED);  // until it holds itself before exec
  // A folder that cannot be entered ends the child with 127 and shows up here.
  if (ended_) throw std::runtime_error("the converter's process ended before it started");
}

TerminalRun::~TerminalRun() {
  if (!ended_) {
    ::kill(pid_, SIGKILL);
    reap(0);
  }
  if (master_ >= 0) ::close(master_);
  if (errorPipe_ >= 0) ::close(errorPipe_);
}

void TerminalRun::reap(int options) {
  int status = 0;
  pid_t got;
  while ((got = ::waitpid(pid_, &status, options)) < 0 && errno == EINTR) {
  }
  // With WNOHANG, 0 means no change yet. A stopped or continued child still exists, so ended_
  // stays false.
  if (got != pid_ || WIFSTOPPED(status) || WIFCONTINUED(status)) return;
  ended_ = true;
  // Exit code 2 gives 2; an end by SIGTERM (15) gives 143.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The child stopped itself just before exec, so continuing it is what starts the program.
void TerminalRun::start() { resume(); }

termios TerminalRun::settings() const {
  termios now{};
  if (::tcgetattr(master_, &now) != 0) throw std::runtime_error("tcgetattr failed");
  return now;
}

void TerminalRun::type(std::string_view keys) {
  while (!keys.empty()) {
    ssize_t written = ::write(master_, keys.data(), keys.size());
    if (written < 0 && errno == EINTR) continue;
    // The terminal is non-blocking, so input it cannot take at once throws here instead of
    // waiting.
    if (written <= 0) throw std::runtime_error("cannot type on the terminal");
    keys.remove_prefix(static_cast<std::size_t>(written));
  }
}

void TerminalRun::pump(std::chrono::milliseconds wait) {
  struct Source {
    int fd;
    // References, so that closing a source and adding text change the members themselves.
    bool& open;
    std::string& into;
  } sources[] = {{master_, screenOpen_, screen_}, {errorPipe_, errorsOpen_, errors_}};
  pollfd fds[2];
  Source* watched[2];
  nfds_t count = 0;
  // A closed source is left out: poll would report its hang-up at once every time, and after
  // hangUp() the screen has no descriptor.
  for (Source& source : sources)
    if (source.open) watched[count] = &source, fds[count++] = {source.fd, POLLIN, 0};
  if (count == 0 || ::poll(fds, count, static_cast<int>(wait.count())) <= 0) return;
  // Any event counts, POLLHUP too: reading then takes what is left and tells whether the source
  // has ended.
  for (nfds_t k = 0; k < count; ++k)
    if (fds[k].revents && !readAvailable(watched[k]->fd, watched[k]->into)) watched[k]->open = false;
}

bool TerminalRun::waitForScreen(std::string_view text, std::chrono::seconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Searches the whole screen so far, so text shown before the call also counts.
  while (screen_.find(text) == std::string::npos) {
    if (!screenOpen_ || Clock::now() > deadline) return false;
    pump(std::chrono::milliseconds(20));
  }
  return true;
}

bool TerminalRun::waitForKeyMode(std::chrono::seconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (!screenOpen_) return false;
    if ((settings().c_lflag & (ICANON | ECHO)) == 0) return true;
    if (Clock::now() > deadline) return false;
    // Reading on while waiting keeps the program from blocking on a full terminal.
    pump(std::chrono::milliseconds(2));
  }
}

// Once reaped, the process number may belong to another process: no
// signals to it then.
void TerminalRun::pause() {
  if (ended_) return;
  ::kill(pid_, SIGSTOP);
  // kill can return before the stop takes effect; WUNTRACED makes the wait end at the stop. Should
  // the program end instead, its status is taken here.
  reap(WUNTRACED);
}

void TerminalRun::resume() {
  if (!ended_) ::kill(pid_, SIGCONT);
}

void TerminalRun::sendSignal(int signalNumber) {
  if (!ended_) ::kill(pid_, signalNumber);
}

void TerminalRun::hangUp() {
  ::close(master_);
  // Keeps the destructor from closing a number that may since belong to another file.
  master_ = -1;
  screenOpen_ = false;
}

int TerminalRun::finish(std::chrono::seconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // The end of the process is not enough: its last output may still wait in the terminal or the
  // pipe, so both must reach their end too.
  while (!ended_ || screenOpen_ || errorsOpen_) {
    if (Clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      reap(0);
      return -1;
    }
    pump(std::chrono::milliseconds(20));
    if (!ended_) reap(WNOHANG);
  }
  return status_;
}

std::string onTerminal(std::string_view written) {
  std::string shown;
  for (char c : written) {
    // "a\nb" becomes "a\r\nb"; a "\r\n" already written becomes "\r\r\n".
    if (c == '\n') shown += '\r';
    shown += c;
  }
  return shown;
}

bool sameSettings(const termios& a, const termios& b) {
  // Compares field by field, since padding bytes in the struct may differ between equal settings.
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_cflag != b.c_cflag || a.c_lflag != b.c_lflag ||
      a.c_line != b.c_line || cfgetispeed(&a) != cfgetispeed(&b) || cfgetospeed(&a) != cfgetospeed(&b))
    return false;
  for (std::size_t i = 0; i < NCCS; ++i)
    if (a.c_cc[i] != b.c_cc[i]) return false;
  return true;
}

std::string describe(const termios& s) {
  char text[160];
  // VMIN and VTIME rule how reads return once canonical input is off, as in the key wait.
  std::snprintf(text, sizeof text, "iflag %#x oflag %#x cflag %#x lflag %#x VMIN %u VTIME %u",
                static_cast<unsigned>(s.c_iflag), static_cast<unsigned>(s.c_oflag), static_cast<unsigned>(s.c_cflag),
                static_cast<unsigned>(s.c_lflag), static_cast<unsigned>(s.c_cc[VMIN]),
                static_cast<unsigned>(s.c_cc[VTIME]));
  return text;
}

}  // namespace vemo::testing
