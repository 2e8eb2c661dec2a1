#include "convert/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <string>

#include "system/files.h"

namespace vemo {
namespace {

// The terminal's settings before the key wait, for the signal handlers: a
// plain global and a flag of a lock-free type, the copy set before the flag.
volatile std::sig_atomic_t gTerminalSaved = 0;
termios gSavedTerminal;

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

void restoreTerminal() {
  if (gTerminalSaved) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedTerminal);
    gTerminalSaved = 0;
  }
}

bool keyWaitAhead() { return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO); }

void waitForKey() {
  // Without a terminal on both sides nobody sees the prompt or can answer
  // it: `vemo board.png > log.txt` must not seem to hang.
  if (!keyWaitAhead()) return;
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

}  // namespace vemo
