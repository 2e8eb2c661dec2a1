// The machine-program file is replaced whole or not at all: whatever stops a
// run (a signal, a failed write, another run writing the same program),
// the previous program stays as it was and no temporary file is left. Each
// check runs twice: with the program built as a file without a name, and
// as on a file system without such files, under a hidden temporary name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "support/images.h"
#include "support/process.h"
#include "support/program_start.h"
#include "support/signals.h"
#include "support/transcript.h"
#include "support/unnamed_files.h"

namespace vemo::testing {
namespace {

namespace fs = std::filesystem;

const std::string kPrevious = "G90\nG0 X0 Y0 F1\nM4\nM8\nG1 X2.3 S0\nG0 X0 Y0.1\nM5\nM9\nM2\n";
const std::string kInterruptReport = "\nAborting due to runtime error 9 (\"interrupted\" signal)\n\n";
const std::string kFileIoReport = "\nAborting due to runtime error 3 (file I/O error) at line 145 of Vemo()\n\n";

// How the program file is built: the environment of the converter's runs.
struct Building {
  const char* name;
  bool unnamed;
  friend void PrintTo(const Building& b, std::ostream* os) { *os << b.name; }
};

std::vector<std::string> environmentFor(const Building& building) {
  return building.unnamed ? std::vector<std::string>{} : withoutUnnamedFiles();
}

const Building kBuildings[] = {{"Unnamed", true}, {"HiddenName", false}};

std::string buildingName(const ::testing::TestParamInfo<Building>& info) { return info.param.name; }

class Replacement : public ::testing::TestWithParam<Building> {
 protected:
  void SetUp() override {
    writeFile(dir / "Vemo.cfg", settingsText(plainSettings()));
    environment = environmentFor(GetParam());
  }

  // A board whose program is some 350 MB: long enough to stop it while it
  // writes.
  void largeBoard() { ASSERT_TRUE(writeStripesPng(dir / "board.png", 8000, 8000)); }
  void smallBoard() { ASSERT_TRUE(saveGrey(dir / "board.png", FIF_PNG, {{255, 0, 255, 255}, {0, 255, 0, 255}})); }

  // The program of the board, from a run in a folder of its own.
  std::string programOfTheBoard() {
    ScratchDir other;
    fs::copy_file(dir / "Vemo.cfg", other / "Vemo.cfg");
    fs::copy_file(dir / "board.png", other / "board.png");
    EXPECT_EQ(runVemo(other.path(), {"board.png"}).status, 0);
    return readFile(other / "board.nc");
  }

  RunResult run(void (*beforeExec)() = nullptr) { return runVemo(dir.path(), {"board.png"}, beforeExec, environment); }

  std::set<std::string> names(const std::string& folder = "") const { return namesIn(dir / folder); }

  ScratchDir dir;
  std::vector<std::string> environment;
};

// ---------------------------------------------------------------------------
// A completed run

TEST_P(Replacement, ReplacesThePreviousProgramWithItsRights) {
  smallBoard();
  const std::string expected = programOfTheBoard();
  writeFile(dir / "board.nc", kPrevious);
  fs::permissions(dir / "board.nc", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  RunResult done = run();
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(done.err, "");
  EXPECT_EQ(readFile(dir / "board.nc"), expected);
  EXPECT_EQ(fs::status(dir / "board.nc").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(names(), (std::set<std::string>{"Vemo.cfg", "board.nc", "board.png"}));
}

TEST_P(Replacement, NewProgramTakesTheUsualRights) {
  smallBoard();
  const mode_t mask = ::umask(022);
  RunResult done = run();
  ::umask(mask);
  EXPECT_EQ(done.status, 0);
  EXPECT_EQ(fs::status(dir / "board.nc").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

// A symbolic link is followed: its target is replaced, the link stays.
TEST_P(Replacement, SymbolicLinkStaysAndItsTargetIsReplaced) {
  smallBoard();
  const std::string expected = programOfTheBoard();
  fs::create_directory(dir / "programs");
  writeFile(dir / "programs/real.nc", kPrevious);
  fs::create_symlink("programs/real.nc", dir / "board.nc");
  EXPECT_EQ(run().status, 0);
  EXPECT_EQ(fs::read_symlink(dir / "board.nc"), "programs/real.nc");
  EXPECT_EQ(readFile(dir / "programs/real.nc"), expected);
  EXPECT_EQ(names("programs"), (std::set<std::string>{"real.nc"}));

  // A link to a file that is not there yet makes that file.
  fs::remove(dir / "board.nc");
  fs::create_symlink("programs/new.nc", dir / "board.nc");
  EXPECT_EQ(run().status, 0);
  EXPECT_EQ(readFile(dir / "programs/new.nc"), expected);
  EXPECT_EQ(names("programs"), (std::set<std::string>{"new.nc", "real.nc"}));
}

// ---------------------------------------------------------------------------
// Runs that fail leave the previous program as it was.

rlim_t gFileSizeLimit = RLIM_INFINITY;

void limitFileSize() {
  ::signal(SIGXFSZ, SIG_DFL);
  rlimit limit{gFileSizeLimit, gFileSizeLimit};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

TEST_P(Replacement, FileSizeLimitKeepsThePreviousProgram) {
  ASSERT_TRUE(writeStripesPng(dir / "board.png", 2000, 300));  // 3.4 MB of program
  for (rlim_t limit : {rlim_t{0}, rlim_t{10}, rlim_t{1} << 20}) {
    writeFile(dir / "board.nc", kPrevious);
    gFileSizeLimit = limit;
    RunResult failed = run(limitFileSize);
    gFileSizeLimit = RLIM_INFINITY;
    EXPECT_EQ(failed.status, 3) << limit;
    EXPECT_EQ(failed.err, kFileIoReport) << limit;
    EXPECT_EQ(readFile(dir / "board.nc"), kPrevious) << limit;
    EXPECT_EQ(names(), (std::set<std::string>{"Vemo.cfg", "board.nc", "board.png"})) << limit;
  }
}

// A file system that is full: a small one of its own, where the test may
// make one (as root).
TEST_P(Replacement, FullDiskKeepsThePreviousProgram) {
  fs::create_directory(dir / "small");
  if (::geteuid() != 0 || std::system(("mount -t tmpfs -o size=256k vemo-test " + (dir / "small")).c_str()) != 0)
    GTEST_SKIP() << "no small file system can be mounted here";
  writeFile(dir / "Vemo.cfg", settingsText(plainSettings("", "small/")));
  ASSERT_TRUE(writeStripesPng(dir / "board.png", 2000, 300));  // 3.4 MB: more than the disk holds
  writeFile(dir / "small/board.nc", kPrevious);
  RunResult failed = run();
  EXPECT_EQ(failed.status, 3);
  EXPECT_EQ(failed.err, kFileIoReport);
  EXPECT_EQ(readFile(dir / "small/board.nc"), kPrevious);
  EXPECT_EQ(names("small"), (std::set<std::string>{"board.nc"}));
  EXPECT_EQ(std::system(("umount " + (dir / "small")).c_str()), 0);
}

// Outputs that cannot be written end with error 2 before anything is
// written, as always, after the file and the system's reason, and leave
// everything as it was.
TEST_P(Replacement, ProgramThatCannotBeWrittenChangesNothing) {
  smallBoard();
  const std::string notCreatable = "\nAborting due to runtime error 2 (file not found) at line 145 of Vemo()\n\n";
  fs::create_directory(dir / "board.nc");
  RunResult folder = run();
  EXPECT_EQ(folder.status, 2);
  EXPECT_EQ(folder.err, "vemo: board.nc: Is a directory\n" + notCreatable);
  EXPECT_TRUE(fs::is_directory(dir / "board.nc"));
  EXPECT_EQ(names(), (std::set<std::string>{"Vemo.cfg", "board.nc", "board.png"}));
  fs::remove(dir / "board.nc");

  fs::create_symlink("board.nc", dir / "board.nc");  // a loop of links
  RunResult loop = run();
  EXPECT_EQ(loop.status, 2);
  EXPECT_EQ(loop.err, "vemo: board.nc: Too many levels of symbolic links\n" + notCreatable);
  EXPECT_EQ(fs::read_symlink(dir / "board.nc"), "board.nc");
  fs::remove(dir / "board.nc");

  if (::geteuid() != 0) {  // root may write any file
    writeFile(dir / "board.nc", kPrevious);
    fs::permissions(dir / "board.nc", fs::perms::owner_read);
    RunResult readOnly = run();
    EXPECT_EQ(readOnly.status, 2);
    EXPECT_EQ(readOnly.err, "vemo: board.nc: Permission denied\n" + notCreatable);
    EXPECT_EQ(readFile(dir / "board.nc"), kPrevious);
    EXPECT_EQ(names(), (std::set<std::string>{"Vemo.cfg", "board.nc", "board.png"}));
  }
}

// ---------------------------------------------------------------------------
// Signals while the program is written

TEST_P(Replacement, EveryEndingSignalKeepsThePreviousProgram) {
  largeBoard();
  for (const SignalCase& c : endingSignals()) {
    writeFile(dir / "board.nc", kPrevious);
    BackgroundRun converter(dir.path(), {"board.png"}, false, nullptr, environment);
    ASSERT_TRUE(converter.stopWhenWritten(dir.path(), 1 << 20)) << c.name;
    converter.signal(c.signalNumber);
    converter.resume();
    RunResult ended = converter.finish();
    EXPECT_EQ(ended.status, 128 + c.signalNumber) << c.name;
    EXPECT_EQ(ended.err, "") << c.name;
    EXPECT_EQ(readFile(dir / "board.nc"), kPrevious) << c.name;
    std::set<std::string> left = names();
    if (c.signalNumber == SIGKILL && !(GetParam().unnamed && unnamedFilesWork(dir.path()))) {
      // Nothing can catch SIGKILL: a hidden temporary file stays (beside the
      // previous program, which is untouched). A file without a name is gone
      // with the process.
      ASSERT_EQ(left.size(), 4u);
      const std::string hidden = *left.begin();
      EXPECT_TRUE(hidden.starts_with(".board.nc.")) << hidden;
      fs::remove(dir / hidden);
      left.erase(hidden);
    }
    EXPECT_EQ(left, (std::set<std::string>{"Vemo.cfg", "board.nc", "board.png"})) << c.name;
  }
}

// The keyboard interrupt ends the run as every other ending signal does:
// the program being written is dropped and the previous one stays, so that
// a cut-off program without its laser-off trailer is never left.
TEST_P(Replacement, InterruptKeepsThePreviousProgram) {
  largeBoard();
  writeFile(dir / "board.nc", kPrevious);
  BackgroundRun converter(dir.path(), {"board.png"}, false, nullptr, environment);
  ASSERT_TRUE(converter.stopWhenWritten(dir.path(), 1 << 20));
  converter.signal(SIGINT);
  converter.resume();
  RunResult ended = converter.finish();
  EXPECT_EQ(ended.status, 9);
  EXPECT_EQ(ended.err, kInterruptReport);
  EXPECT_EQ(readFile(dir / "board.nc"), kPrevious);
  EXPECT_EQ(names(), (std::set<std::string>{"Vemo.cfg", "board.nc", "board.png"}));
}

// Two runs writing the same program: each finishes, and what is left is
// one of the two programs, whole.
TEST_P(Replacement, TwoRunsLeaveOneWholeProgram) {
  fs::create_directory(dir / "one");
  fs::create_directory(dir / "two");
  fs::create_directory(dir / "out");
  ASSERT_TRUE(writeStripesPng(dir / "board.png", 8000, 1200));  // some 50 MB each
  const std::vector<std::string> one = {"../", "../out/", "254", "1", "0", "0", "M4", "S1", "F1"};
  std::vector<std::string> two = one;
  two[7] = "S2";
  writeFile(dir / "one/Vemo.cfg", settingsText(one));
  writeFile(dir / "two/Vemo.cfg", settingsText(two));
  ASSERT_EQ(runVemo(dir / "one", {"board.png"}, nullptr, environment).status, 0);
  const std::string first = readFile(dir / "out/board.nc");
  ASSERT_EQ(runVemo(dir / "two", {"board.png"}, nullptr, environment).status, 0);
  const std::string second = readFile(dir / "out/board.nc");
  ASSERT_NE(first, second);
  for (int round = 0; round < 3; ++round) {
    BackgroundRun a(dir / "one", {"board.png"}, false, nullptr, environment);
    BackgroundRun b(dir / "two", {"board.png"}, false, nullptr, environment);
    EXPECT_EQ(a.finish().status, 0);
    EXPECT_EQ(b.finish().status, 0);
    const std::string left = readFile(dir / "out/board.nc");
    EXPECT_TRUE(left == first || left == second) << "a mix of both programs, " << left.size() << " bytes";
    EXPECT_EQ(names("out"), (std::set<std::string>{"board.nc"}));
  }
}

// The interrupt ends the run also while a write waits for ever: the output
// is a FIFO whose reader stopped reading.
TEST_P(Replacement, InterruptEndsAWriteThatWaits) {
  largeBoard();
  const std::string fifo = dir / "board.nc";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::atomic<std::size_t> taken{0};
  std::atomic<bool> release{false};
  std::thread reader([&] {
    const int fd = ::open(fifo.c_str(), O_RDONLY);
    char chunk[65536];
    while (taken < (std::size_t{1} << 20)) {
      const ssize_t got = ::read(fd, chunk, sizeof chunk);
      if (got <= 0) break;
      taken += static_cast<std::size_t>(got);
    }
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(10));  // reads no more
    ::close(fd);
  });
  BackgroundRun converter(dir.path(), {"board.png"}, false, nullptr, environment);
  while (taken < (std::size_t{1} << 20)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the converter is now waiting in a write
  const auto interrupted = std::chrono::steady_clock::now();
  converter.signal(SIGINT);
  RunResult ended = converter.finish();
  const auto took = std::chrono::steady_clock::now() - interrupted;
  release = true;
  reader.join();
  EXPECT_EQ(ended.status, 9);
  EXPECT_EQ(ended.err, kInterruptReport);
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_TRUE(fs::is_fifo(fifo));
}

// A console that goes away (standard output a pipe whose reader has left)
// does not stop the conversion.
TEST_P(Replacement, ClosedConsoleDoesNotStopTheRun) {
  ASSERT_TRUE(writeStripesPng(dir / "board.png", 2000, 300));
  const std::string expected = programOfTheBoard();
  BackgroundRun converter(dir.path(), {"board.png"}, true, nullptr, environment);
  RunResult ended = converter.finish();
  EXPECT_EQ(ended.status, 0);
  EXPECT_EQ(ended.err, "");
  EXPECT_TRUE(readFile(dir / "board.nc") == expected) << "the program is not whole";
}

INSTANTIATE_TEST_SUITE_P(Building, Replacement, ::testing::ValuesIn(kBuildings), buildingName);

}  // namespace
}  // namespace vemo::testing
