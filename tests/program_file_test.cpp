// The machine-program file: a write that fails is never reported as a
// finished conversion, and a program is never written over its own image.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <set>

#include "support/images.h"
#include "support/process.h"
#include "support/transcript.h"

namespace vemo::testing {
namespace {

std::string imageReport(const char* pixels, const char* mm, const char* total) {
  return imageSizes(pixels, mm, total) + consoleLines({"Image loaded successfully"});
}

// ---------------------------------------------------------------------------
// Write failures

// The file-size limit for the child; read between fork and exec.
rlim_t gFileSizeLimit = RLIM_INFINITY;

void limitFileSize() {
  // Left at its default, SIGXFSZ would kill the program: it must ignore
  // the signal itself to see the failed write.
  ::signal(SIGXFSZ, SIG_DFL);
  rlimit limit{gFileSizeLimit, gFileSizeLimit};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Small: a few lines. Large: 3.4 MB, over 2 MB, so that the failure comes
// while the scan runs, not at the close. Larger: 22 MB, so that room on the
// disk is taken ahead of the writes, past the limit too.
enum class Program { kSmall, kLarge, kLarger };

// A picture that makes a program of that size, and the console's image report for it.
std::string writeBoard(const ScratchDir& dir, Program program) {
  switch (program) {
    case Program::kSmall:
      EXPECT_TRUE(saveGrey(dir / "board.png", FIF_PNG, {{255, 0, 255, 255}, {0, 255, 0, 255}}));
      return imageReport("4 * 2", " 0.4 * 0.2", " 2.4 * 0.2");
    case Program::kLarge:
      // 500 runs a row.
      EXPECT_TRUE(writeStripesPng(dir / "board.png", 2000, 300));
      return imageReport("2000 * 300", " 200 * 30", " 202 * 30");
    case Program::kLarger:
      EXPECT_TRUE(writeStripesPng(dir / "board.png", 2000, 2400));
      return imageReport("2000 * 2400", " 200 * 240", " 202 * 240");
  }
  return {};
}

struct WriteCase {
  const char* name;
  Program program;
  std::function<rlim_t(std::uintmax_t programSize)> limit;
  bool fullDevice;  // the program's name links to a device that is always full
  friend void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
};

class WriteFailure : public ::testing::TestWithParam<WriteCase> {};

const std::string kFileIoReport = "\nAborting due to runtime error 3 (file I/O error) at line 145 of Vemo()\n\n";

TEST_P(WriteFailure, RemovesTheFileAndReportsError3) {
  const WriteCase& c = GetParam();
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", settingsText(plainSettings("", "")));
  const std::string report = writeBoard(dir, c.program);
  const std::string upToWriting =
      plainRunUpToImage("board.png", "board.nc") + report + consoleLines({"Converting to G-code"});

  RunResult whole = runVemo(dir.path(), {"board.png"});
  ASSERT_EQ(whole.status, 0);
  const std::uintmax_t programSize = std::filesystem::file_size(dir / "board.nc");
  ASSERT_GT(programSize, c.program == Program::kLarger  ? std::uintmax_t{20} << 20
                         : c.program == Program::kLarge ? std::uintmax_t{2} << 20
                                                        : 0);
  std::filesystem::remove(dir / "board.nc");

  gFileSizeLimit = c.limit(programSize);
  if (c.fullDevice) std::filesystem::create_symlink("/dev/full", dir / "board.nc");
  RunResult run = runVemo(dir.path(), {"board.png"}, limitFileSize);
  gFileSizeLimit = RLIM_INFINITY;

  EXPECT_EQ(run.out, upToWriting);
  EXPECT_EQ(run.err, kFileIoReport);
  EXPECT_EQ(run.status, 3);
  if (c.fullDevice) {
    // The link is followed to the device, which is written as it is: the
    // link stays, and no file is made beside it.
    EXPECT_EQ(std::filesystem::read_symlink(dir / "board.nc"), "/dev/full");
  } else {
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "board.nc")));
  }
  // Nothing is left behind: no temporary file either.
  const std::set<std::string> left = c.fullDevice ? std::set<std::string>{"Vemo.cfg", "board.nc", "board.png"}
                                                  : std::set<std::string>{"Vemo.cfg", "board.png"};
  EXPECT_EQ(namesIn(dir.path()), left);
}

rlim_t noLimit(std::uintmax_t) { return RLIM_INFINITY; }

INSTANTIATE_TEST_SUITE_P(
    Limits, WriteFailure,
    ::testing::Values(WriteCase{"NoByteAllowed", Program::kSmall, [](std::uintmax_t) -> rlim_t { return 0; }, false},
                      WriteCase{"CutInTheHeader", Program::kSmall, [](std::uintmax_t) -> rlim_t { return 10; }, false},
                      WriteCase{"OneByteShort", Program::kSmall, [](std::uintmax_t size) -> rlim_t { return size - 1; },
                                false},
                      WriteCase{"LargeProgramCutAfterOneMegabyte", Program::kLarge,
                                [](std::uintmax_t) -> rlim_t { return 1 << 20; }, false},
                      WriteCase{"LargeProgramOneByteShort", Program::kLarge,
                                [](std::uintmax_t size) -> rlim_t { return size - 1; }, false},
                      WriteCase{"LargerProgramCutAfterTwentyMegabytes", Program::kLarger,
                                [](std::uintmax_t) -> rlim_t { return 20 << 20; }, false},
                      WriteCase{"LargerProgramOneByteShort", Program::kLarger,
                                [](std::uintmax_t size) -> rlim_t { return size - 1; }, false},
                      WriteCase{"FullDevice", Program::kSmall, noLimit, true}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// A limit the program just fits in is no failure, though the room taken
// ahead of the writes of a larger one reaches past it; and the room left
// over is given back: the file takes no more of the disk than its bytes.
TEST(WriteLimit, ProgramThatJustFitsIsWritten) {
  for (const Program size : {Program::kSmall, Program::kLarger}) {
    ScratchDir dir;
    writeFile(dir / "Vemo.cfg", settingsText(plainSettings("", "")));
    writeBoard(dir, size);
    RunResult whole = runVemo(dir.path(), {"board.png"});
    ASSERT_EQ(whole.status, 0);
    const std::string program = readFile(dir / "board.nc");
    std::filesystem::remove(dir / "board.nc");

    gFileSizeLimit = program.size();
    RunResult run = runVemo(dir.path(), {"board.png"}, limitFileSize);
    gFileSizeLimit = RLIM_INFINITY;
    EXPECT_EQ(run.out, whole.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readFile(dir / "board.nc"), program);
    struct stat written;
    ASSERT_EQ(::stat((dir / "board.nc").c_str(), &written), 0);
    // Whole blocks, and a block or two of the file system's own records.
    EXPECT_LE(static_cast<std::uintmax_t>(written.st_blocks) * 512, program.size() + (64 << 10));
  }
}

// ---------------------------------------------------------------------------
// The program would overwrite its own image

struct SameFileCase {
  const char* name;
  std::string source, destination, argument;
  std::string image;    // where the picture lies, in the working folder
  std::string program;  // the program's path as the console shows it
  std::function<void(const ScratchDir&)> arrange;
  friend void PrintTo(const SameFileCase& c, std::ostream* os) { *os << c.name; }
};

class SameFileGuard : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(SameFileGuard, StopsAndLeavesTheImageAlone) {
  const SameFileCase& c = GetParam();
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", settingsText(plainSettings(c.source, c.destination)));
  std::filesystem::create_directories(std::filesystem::path(dir / c.image).parent_path());
  ASSERT_TRUE(saveGrey(dir / c.image, FIF_PNG, {{255, 0, 255}}));
  const std::string picture = readFile(dir / c.image);
  if (c.arrange) c.arrange(dir);

  RunResult run = runVemo(dir.path(), {c.argument});
  EXPECT_EQ(run.out, plainRunUpToImage(c.source + c.argument, c.program) +
                         imageReport("3 * 1", " 0.3 * 0.1", " 2.3 * 0.1") +
                         consoleLines({"Converting to G-code", "Output file would overwrite the image!"}));
  EXPECT_EQ(run.err, "vemo: " + c.program + ": is the picture " + c.source + c.argument +
                         " itself; writing the program would destroy it\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(readFile(dir / c.image), picture);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, SameFileGuard,
    ::testing::Values(
        SameFileCase{"ImageNamedLikeItsProgram", "", "", "board.nc", "board.nc", "board.nc", nullptr},
        SameFileCase{"SameFileThroughADotFolder", "", "./", "board.nc", "board.nc", "./board.nc", nullptr},
        SameFileCase{"BothFoldersTheSame", "art/", "art/", "board.nc", "art/board.nc", "art/board.nc", nullptr},
        SameFileCase{"ProgramNameLinksToTheImage", "", "out/", "board.png", "board.png", "out/board.nc",
                     [](const ScratchDir& dir) {
                       std::filesystem::create_directory(dir / "out");
                       std::filesystem::create_symlink("../board.png", dir / "out/board.nc");
                     }},
        SameFileCase{"ProgramNameIsAHardLinkOfTheImage", "", "out/", "board.png", "board.png", "out/board.nc",
                     [](const ScratchDir& dir) {
                       std::filesystem::create_directory(dir / "out");
                       std::filesystem::create_hard_link(dir / "board.png", dir / "out/board.nc");
                     }}),
    [](const ::testing::TestParamInfo<SameFileCase>& info) { return std::string(info.param.name); });

// A copy of the image under the program's name is another file: it is
// written over as any earlier program would be.
TEST(SameFileGuard, CopyOfTheImageIsOverwritten) {
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", settingsText(plainSettings("", "out/")));
  ASSERT_TRUE(saveGrey(dir / "board.png", FIF_PNG, {{255, 0, 255}}));
  std::filesystem::create_directory(dir / "out");
  std::filesystem::copy_file(dir / "board.png", dir / "out/board.nc");
  RunResult run = runVemo(dir.path(), {"board.png"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(
      run.out.ends_with(consoleLines({"Converting to G-code", "Conversion done!", "", "Press any key to exit"})));
  EXPECT_TRUE(readFile(dir / "out/board.nc").starts_with("G90\n"));
}

}  // namespace
}  // namespace vemo::testing
