#include "system/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "support/process.h"

namespace vemo {
namespace {

namespace fs = std::filesystem;
using testing::namesIn;
using testing::readFile;
using testing::ScratchDir;

std::string lines(std::size_t count) {
  std::string text;
  for (std::size_t k = 0; k < count; ++k) {
    text += 'X';
    text += std::to_string(k % 9973);
    text += ".125 S1000\n";
  }
  return text;
}

// However far the zeros got before the program's first bytes, the program
// is exactly its bytes: zeros past its end are cut off, and one longer
// than the zeros is whole. Nobody sees the file until it is finished.
TEST(OutputFile, ProgramWrittenOverZerosIsExactlyTheProgram) {
  struct Case {
    const char* name;
    std::uint64_t zeros;
    std::size_t lines;
  };
  const Case cases[] = {
      {"zeros past a short program", std::uint64_t{8} << 20, 1000},
      {"a program past the zeros", std::uint64_t{1} << 20, 200000},
      {"an empty program", std::uint64_t{2} << 20, 0},
  };
  for (const Case& c : cases) {
    ScratchDir folder;
    const std::string program = lines(c.lines);
    OutputFile out;
    ASSERT_TRUE(out.createUnseen(folder / "board.nc")) << c.name;
    out.writeZerosAhead([&c] { return c.zeros; });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(namesIn(folder.path()).empty()) << c.name;
    out.append(program);
    ASSERT_TRUE(out.finish()) << c.name;
    EXPECT_EQ(fs::file_size(folder / "board.nc"), program.size()) << c.name;
    EXPECT_TRUE(readFile(folder / "board.nc") == program) << c.name;
    EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"board.nc"}) << c.name;
  }
}

// Where the program cannot be made unseen, nothing is made or waited for:
// a FIFO (whose open would wait for a reader), a missing folder. The usual
// way then tells why, or writes the FIFO.
TEST(OutputFile, MadeUnseenOnlyWhereNothingElseChanges) {
  ScratchDir folder;
  ASSERT_EQ(::mkfifo((folder / "board.nc").c_str(), 0644), 0);
  OutputFile fifo;
  EXPECT_FALSE(fifo.createUnseen(folder / "board.nc"));
  EXPECT_FALSE(fifo.isOpen());

  OutputFile missing;
  EXPECT_FALSE(missing.createUnseen(folder / "none/board.nc"));
  EXPECT_FALSE(missing.create(folder / "none/board.nc"));
  EXPECT_EQ(missing.createError(), ENOENT);
  EXPECT_EQ(namesIn(folder.path()), std::set<std::string>{"board.nc"});
}

// A program that is dropped leaves nothing, zeros or not.
TEST(OutputFile, DroppedProgramLeavesNothing) {
  ScratchDir folder;
  {
    OutputFile out;
    ASSERT_TRUE(out.createUnseen(folder / "board.nc"));
    out.writeZerosAhead([] { return std::uint64_t{4} << 20; });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    out.append("G90\n");
  }
  EXPECT_TRUE(namesIn(folder.path()).empty());
}

}  // namespace
}  // namespace vemo
