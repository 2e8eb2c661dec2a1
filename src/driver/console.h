// The console of a run and the ways a run can end.
//
// Console text goes to standard output at once; every line ends with CR LF,
// also when standard output is a file or a pipe. A run ends either normally,
// through failureStop (a message, a key wait, status 0), or through
// runFailure (an abort report on standard error, no key wait).
#pragma once

#include <string_view>

namespace vemo {

// Writes bytes to standard output straight away (no buffering of ours).
void consoleWrite(std::string_view bytes);
// Writes one console line: the text followed by CR LF.
void consoleLine(std::string_view text);

// Clears the visible window and homes the cursor; writes nothing when
// standard output is not a terminal.
void clearConsole();

// Waits for one key press, polling every 25 ms. Returns at once when
// standard input is not a terminal, since no key can arrive there.
void waitForKey();

// Prints the message, waits for a key and ends the run with status 0.
[[noreturn]] void failureStop(std::string_view message);

// Runtime errors that end a run with an abort report on standard error.
enum class RuntimeError { kFileNotFound = 2, kFileIo = 3, kOutOfMemory = 4, kInterrupted = 9 };
// The line of the file check on the machine program, as the report shows it.
inline constexpr int kOutputCheckLine = 145;

// Closes every open file, writes the abort report and exits with the error
// number as status. `line` is the file check's line; other errors have none.
[[noreturn]] void runFailure(RuntimeError error, int line);

// The abort report of the keyboard interrupt.
inline constexpr std::string_view kInterruptReport =
    "\nAborting due to runtime error 9 (\"interrupted\" signal)\n\n";

// Something the run holds open that must be closed (and left holding whole
// lines) when the run is aborted. Called from a signal handler, so it may
// only do async-signal-safe work.
using AbortCloser = void (*)();
void setAbortCloser(AbortCloser closer);

// Catches the keyboard interrupt (abort report 9) and the signals that end a
// process, so that the terminal is never left in key-wait mode.
void installSignalHandlers();

// Sends the library noise of the image stage away from standard output and
// standard error while it is alive; the abort report still reaches the real
// standard error.
class QuietOutput {
 public:
  QuietOutput();
  ~QuietOutput();
  void end();
  QuietOutput(const QuietOutput&) = delete;
  QuietOutput& operator=(const QuietOutput&) = delete;

 private:
  int savedOut_ = -1;
  int savedErr_ = -1;
};

}  // namespace vemo
