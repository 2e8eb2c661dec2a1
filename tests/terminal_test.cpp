// The converter at a real terminal: the key wait, the keyboard interrupt at
// every stage of a run, the signals that end a process, and the terminal's
// settings left as they were found.
#include "support/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>

#include "gcode/scan_writer.h"
#include "raster/binary_raster.h"
#include "support/images.h"
#include "support/process.h"
#include "support/program_start.h"
#include "support/rasters.h"
#include "support/signals.h"
#include "support/transcript.h"

namespace vemo::testing {
namespace {

const std::string kClear = "\x1b[H\x1b[2J";
const std::string kInterrupted = "\nAborting due to runtime error 9 (\"interrupted\" signal)\n\n";

std::string upToImage(const std::string& image) {
  return kClear + plainRunUpToImage(image, image.substr(0, image.rfind('.')) + ".nc");
}

std::string completedRun(const std::string& sizeLines) {
  return upToImage("board.png") + sizeLines +
         consoleLines(
             {"Image loaded successfully", "Converting to G-code", "Conversion done!", "", "Press any key to exit"});
}

const std::string kSmallBoardSizes = imageSizes("3 * 1", " 0.3 * 0.1", " 2.3 * 0.1");

class Terminal : public ::testing::Test {
 protected:
  void SetUp() override { writeFile(dir / "Vemo.cfg", settingsText(plainSettings())); }
  void smallBoard() { ASSERT_TRUE(saveGrey(dir / "board.png", FIF_PNG, {{255, 0, 255}})); }

  // The terminal's settings must be as they were before the program ran.
  void expectSettingsKept(const TerminalRun& run, const termios& before) {
    termios after = run.settings();
    EXPECT_TRUE(sameSettings(before, after)) << "before: " << describe(before) << "\nafter:  " << describe(after);
  }

  ScratchDir dir;
};

// ---------------------------------------------------------------------------
// The key wait

struct KeyCase {
  const char* name;
  std::vector<std::string> args;
  std::string keys;
  int status;
  bool interrupted;
  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

const std::string kNoPicture = "vemo: no picture named: vemo IMAGE converts IMAGE (vemo --help tells more)\n";

class KeyWait : public Terminal, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyWait, EndsAsTheKeySays) {
  const KeyCase& c = GetParam();
  smallBoard();
  const std::string expected =
      onTerminal(c.args.empty() ? kClear + consoleLines({"PCB raster to G-code converter", "", "PCB filename missing!"})
                                : completedRun(kSmallBoardSizes));
  TerminalRun run(dir.path(), c.args);
  const termios before = run.settings();
  run.start();
  ASSERT_TRUE(run.waitForScreen(expected)) << run.screen();
  ASSERT_TRUE(run.waitForKeyMode()) << describe(run.settings());
  run.type(c.keys);
  EXPECT_EQ(run.finish(), c.status);
  // Keys are neither echoed nor shown: the screen is the run's own text.
  EXPECT_EQ(run.screen(), expected);
  EXPECT_EQ(run.errors(), (c.args.empty() ? kNoPicture : "") + (c.interrupted ? kInterrupted : ""));
  expectSettingsKept(run, before);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyWait,
                         ::testing::Values(KeyCase{"LetterAfterACompletedRun", {"board.png"}, "x", 0, false},
                                           KeyCase{"CursorKeyAfterACompletedRun", {"board.png"}, "\x1b[A", 0, false},
                                           KeyCase{"EnterAfterAFailureStop", {}, "\r", 1, false},
                                           KeyCase{"CtrlCAfterACompletedRun", {"board.png"}, "\x03", 9, true},
                                           KeyCase{"CtrlCAfterAFailureStop", {}, "\x03", 9, true}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// A key typed while the program still works is kept for the wait, which it
// ends after the first sleep: the test types no key after the prompt.
TEST_F(Terminal, KeyTypedBeforeTheWaitEndsIt) {
  smallBoard();
  TerminalRun run(dir.path(), {"board.png"});
  const termios before = run.settings();
  run.type("k");
  ASSERT_TRUE(run.waitForScreen("k"));  // the terminal's echo: the key is queued
  run.start();
  EXPECT_EQ(run.finish(), 0) << run.screen();
  EXPECT_EQ(run.screen(), std::string("k") + onTerminal(completedRun(kSmallBoardSizes)));
  EXPECT_EQ(run.errors(), "");
  expectSettingsKept(run, before);
}

// With SIGHUP ignored, closing the terminal ends no process: the key wait
// itself must see that no key can come any more.
TEST_F(Terminal, KeyWaitEndsWhenTheTerminalIsGone) {
  smallBoard();
  TerminalRun run(dir.path(), {"board.png"}, {SIGHUP});
  run.start();
  ASSERT_TRUE(run.waitForScreen("Press any key to exit\r\r\n")) << run.screen();
  ASSERT_TRUE(run.waitForKeyMode());
  run.hangUp();
  EXPECT_EQ(run.finish(), 0);
  EXPECT_EQ(run.errors(), "");
}

// `vemo board.png > log.txt` at a terminal: nobody sees the prompt, so no
// key is waited for; the console lines go whole into the file.
void consoleToAFile() {
  const int file = ::open("console.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ::dup2(file, STDOUT_FILENO);
}

TEST_F(Terminal, NoKeyWaitWhenTheConsoleGoesToAFile) {
  smallBoard();
  TerminalRun run(dir.path(), {"board.png"}, {}, consoleToAFile);
  const termios before = run.settings();
  run.start();
  EXPECT_EQ(run.finish(std::chrono::seconds(20)), 0);  // no key is typed
  EXPECT_EQ(run.screen(), "");
  EXPECT_EQ(run.errors(), "");
  EXPECT_EQ(readFile(dir / "console.txt"), plainRunUpToImage("board.png", "board.nc") + kSmallBoardSizes +
                                               consoleLines({"Image loaded successfully", "Converting to G-code",
                                                             "Conversion done!", "", "Press any key to exit"}));
  expectSettingsKept(run, before);
}

// ---------------------------------------------------------------------------
// Runs that end with an abort report wait for no key, also at a terminal.

void noFileMayGrow() {
  rlimit none{0, 0};
  ::setrlimit(RLIMIT_FSIZE, &none);
}

struct AbortCase {
  const char* name;
  std::string destination;
  void (*beforeExec)();
  int status;
  std::string report;
  friend void PrintTo(const AbortCase& c, std::ostream* os) { *os << c.name; }
};

class AbortAtATerminal : public Terminal, public ::testing::WithParamInterface<AbortCase> {};

TEST_P(AbortAtATerminal, EndsWithoutAKeyWait) {
  const AbortCase& c = GetParam();
  writeFile(dir / "Vemo.cfg", settingsText(plainSettings("", c.destination)));
  smallBoard();
  TerminalRun run(dir.path(), {"board.png"}, {}, c.beforeExec);
  const termios before = run.settings();
  run.start();
  EXPECT_EQ(run.finish(), c.status);  // no key is typed
  EXPECT_EQ(run.screen(),
            onTerminal(kClear + plainRunUpToImage("board.png", c.destination + "board.nc") + kSmallBoardSizes +
                       consoleLines({"Image loaded successfully", "Converting to G-code"})));
  EXPECT_EQ(run.errors(), c.report);
  EXPECT_FALSE(fileExists(dir / (c.destination + "board.nc")));
  expectSettingsKept(run, before);
}

INSTANTIATE_TEST_SUITE_P(
    Aborts, AbortAtATerminal,
    ::testing::Values(AbortCase{"MissingFolder", "missing/", nullptr, 2,
                                "vemo: missing/board.nc: No such file or directory\n"
                                "\nAborting due to runtime error 2 (file not found) at line 145 of Vemo()\n\n"},
                      AbortCase{"FileSizeLimit", "", noFileMayGrow, 3,
                                "\nAborting due to runtime error 3 (file I/O error) at line 145 of Vemo()\n\n"}),
    [](const ::testing::TestParamInfo<AbortCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Signals that end the process, during the key wait and while the program
// is written: the terminal is put back and the previous program stays as it
// was, then the signal has its usual effect. SIGKILL cannot be caught and
// shows that the comparison sees a terminal left in key-wait mode.

class EndingSignal : public Terminal, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(EndingSignal, DuringTheKeyWait) {
  const SignalCase& c = GetParam();
  smallBoard();
  TerminalRun run(dir.path(), {"board.png"});
  const termios before = run.settings();
  run.start();
  ASSERT_TRUE(run.waitForScreen("Press any key to exit\r\r\n")) << run.screen();
  ASSERT_TRUE(run.waitForKeyMode());
  run.sendSignal(c.signalNumber);
  EXPECT_EQ(run.finish(), 128 + c.signalNumber);
  EXPECT_EQ(run.screen(), onTerminal(completedRun(kSmallBoardSizes)));
  EXPECT_EQ(run.errors(), "");
  if (c.signalNumber != SIGKILL) {
    expectSettingsKept(run, before);
  } else {
    EXPECT_FALSE(sameSettings(before, run.settings()));
    EXPECT_EQ(run.settings().c_lflag & (ICANON | ECHO), 0u);
  }
}

TEST_P(EndingSignal, WhileTheProgramIsWritten) {
  const SignalCase& c = GetParam();
  const std::string previous = "G90\nM5\nM9\nM2\n";
  writeFile(dir / "board.nc", previous);
  ASSERT_TRUE(writeStripesPng(dir / "board.png", 8000, 8000));
  TerminalRun run(dir.path(), {"board.png"});
  const termios before = run.settings();
  run.start();
  ASSERT_TRUE(run.waitForScreen("Converting to G-code\r\r\n")) << run.screen();
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    run.pause();
    if (openProgramBytes(run.pid(), dir.path()) > 0) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no program was written";
    run.resume();
    ::usleep(500);
  }
  run.sendSignal(c.signalNumber);
  run.resume();
  EXPECT_EQ(run.finish(), 128 + c.signalNumber);
  EXPECT_EQ(run.errors(), "");
  expectSettingsKept(run, before);
  EXPECT_EQ(readFile(dir / "board.nc"), previous);
  std::set<std::string> left = namesIn(dir.path());
  // Nothing can catch SIGKILL: where no file without a name can be made, a
  // hidden temporary file stays beside the untouched previous program.
  if (c.signalNumber == SIGKILL && !unnamedFilesWork(dir.path()))
    std::erase_if(left, [](const std::string& name) { return name.starts_with(".board.nc."); });
  EXPECT_EQ(left, (std::set<std::string>{"Vemo.cfg", "board.nc", "board.png"}));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal, ::testing::ValuesIn(endingSignals()),
                         [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The keyboard interrupt while the image loads and while the program is
// written. The program is stopped at the stage, Ctrl+C is typed, and once
// the terminal has echoed it (the signal is then pending) the program goes
// on: it meets the interrupt exactly where it was stopped.

TEST_F(Terminal, InterruptWhileALargeImageLoads) {
  // 20000 x 20000 grey pixels, every row stored with the Paeth filter: a
  // few seconds of decoding from a file of some hundred kilobytes.
  ASSERT_TRUE(writeRepeatedRowPng(dir / "board.png", std::vector<std::uint8_t>(20000, 0), 20000, 4));
  TerminalRun run(dir.path(), {"board.png"});
  const termios before = run.settings();
  run.start();
  const std::string settingsShown = onTerminal(upToImage("board.png"));
  ASSERT_TRUE(run.waitForScreen(settingsShown)) << run.screen();
  run.pause();
  run.type("\x03");
  ASSERT_TRUE(run.waitForScreen("^C"));
  // Nothing of the image report came before the interrupt.
  ASSERT_EQ(run.screen(), settingsShown + "^C") << "the image had already loaded";
  run.resume();
  EXPECT_EQ(run.finish(), 9);
  EXPECT_EQ(run.screen(), settingsShown + "^C");
  EXPECT_EQ(run.errors(), kInterrupted);
  EXPECT_FALSE(fileExists(dir / "board.nc"));
  expectSettingsKept(run, before);
}

// Ctrl+C while the program is written keeps the previous program, as every
// other ending signal does: a cut-off program would never switch the laser
// off.
TEST_F(Terminal, InterruptWhileTheProgramIsWritten) {
  // Stripes of two lit and two dark pixels: 2000 runs a row, some 45 KB of
  // program a row and 350 MB in all, were it written to the end.
  const std::uint32_t width = 8000, height = 8000;
  ASSERT_TRUE(writeStripesPng(dir / "board.png", width, height));
  const std::string previous = "G90\nM5\nM9\nM2\n";
  writeFile(dir / "board.nc", previous);
  TerminalRun run(dir.path(), {"board.png"});
  const termios before = run.settings();
  run.start();
  ASSERT_TRUE(run.waitForScreen("Converting to G-code\r\r\n")) << run.screen();
  // Let it run in short steps until the first block of lines is on disk
  // (in the file that becomes board.nc once it is complete).
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    run.pause();
    if (openProgramBytes(run.pid(), dir.path()) > 0) break;
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no program was written";
    run.resume();
    ::usleep(500);
  }
  run.type("\x03");
  ASSERT_TRUE(run.waitForScreen("^C"));
  const std::string shown = upToImage("board.png") + imageSizes("8000 * 8000", " 800 * 800", " 802 * 800") +
                            consoleLines({"Image loaded successfully", "Converting to G-code"});
  ASSERT_EQ(run.screen(), onTerminal(shown) + "^C") << "the program was complete before the interrupt";
  run.resume();
  EXPECT_EQ(run.finish(), 9);
  EXPECT_EQ(run.errors(), kInterrupted);
  expectSettingsKept(run, before);
  EXPECT_EQ(readFile(dir / "board.nc"), previous);
  EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"Vemo.cfg", "board.nc", "board.png"}));
}

}  // namespace
}  // namespace vemo::testing
