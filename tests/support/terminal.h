// Running the built converter on a pseudo-terminal of its own, as a user at
// a terminal sees it: keys typed on the keyboard, the screen read back,
// signals sent to it, and the terminal's settings compared.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace vemo::testing {

// How long a step may take before the test gives up on it: generous, so
// that a loaded machine (or a sanitizer build) is no reason to fail.
inline constexpr std::chrono::seconds kPatience{120};

class TerminalRun {
 public:
  // Prepares the converter with `args` in `workDir`: standard input and
  // output are the terminal, standard error is a pipe of its own. The
  // program is held just before it starts, so that keys can be typed ahead
  // and the terminal's settings read as they were; start() lets it go.
  // The signals in `ignored` start out ignored, as a shell can leave them;
  // `beforeExec` runs in the child just before the program starts.
  TerminalRun(const std::string& workDir, const std::vector<std::string>& args, const std::vector<int>& ignored = {},
              void (*beforeExec)() = nullptr);
  // Kills the program if it still runs.
  ~TerminalRun();
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  void start();

  // The terminal's settings as they are now (also after the program ended).
  termios settings() const;
  // Types bytes on the keyboard.
  void type(std::string_view keys);

  // Reads the screen until it holds `text`; false when the program ended
  // or the time ran out without it.
  bool waitForScreen(std::string_view text, std::chrono::seconds timeout = kPatience);
  // Waits until the program has put the terminal into key-wait mode: keys
  // one at a time, without echo.
  bool waitForKeyMode(std::chrono::seconds timeout = kPatience);

  // Stops the program where it is (SIGSTOP) and returns once it has
  // stopped; resume() lets it go on.
  void pause();
  void resume();
  void sendSignal(int signalNumber);
  // Closes the terminal, as when its window is closed; the screen and the
  // settings can no longer be read.
  void hangUp();

  // Waits for the program to end and for the last of its output; gives its
  // exit status, or 128 + the signal that ended it, or -1 when the time ran
  // out (the program is then killed).
  int finish(std::chrono::seconds timeout = kPatience);

  // Everything the program showed on the terminal, and wrote to standard
  // error, so far.
  const std::string& screen() const { return screen_; }
  const std::string& errors() const { return errors_; }
  pid_t pid() const { return pid_; }

 private:
  // Reads what has arrived, waiting up to `wait` for something.
  void pump(std::chrono::milliseconds wait);
  void reap(int options);

  pid_t pid_ = -1;
  int master_ = -1;
  int errorPipe_ = -1;
  bool screenOpen_ = true;  // until the terminal's other side is closed
  bool errorsOpen_ = true;
  bool ended_ = false;
  int status_ = -1;
  std::string screen_;
  std::string errors_;
};

// Text written by the program as the terminal shows it: the terminal puts a
// carriage return before every line feed.
std::string onTerminal(std::string_view written);

// Whether two sets of terminal settings are the same in every field.
bool sameSettings(const termios& a, const termios& b);
// The settings in a form that shows what differs.
std::string describe(const termios& settings);

}  // namespace vemo::testing
