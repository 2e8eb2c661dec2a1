// A large picture's program is made while the picture is read, as a file
// without a name, and filled with zeros as far as its program is guessed
// to reach; the program is then written over them. A run says and writes
// exactly what it does where no such file can be made (under a hidden
// name, after the reading): whatever the guess, under a file-size limit
// that ends the zeros but not the program, and when the picture fails
// after its rows began.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "support/images.h"
#include "support/process.h"
#include "support/rasters.h"
#include "support/scan_reference.h"
#include "support/transcript.h"
#include "support/unnamed_files.h"

namespace vemo::testing {
namespace {

namespace fs = std::filesystem;

const std::string kPrevious = "G90\nG0 X0 Y0 F1\nM4\nM8\nG1 X2.3 S0\nG0 X0 Y0.1\nM5\nM9\nM2\n";

// 2400 x 2000 pixels, past the size from which the zeros are written:
// tracks of random lengths, and a blank band.
std::vector<std::string> boardRows() {
  std::mt19937 random(5);
  std::vector<std::string> rows(2000, std::string(2400, '0'));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    if (y >= 900 && y < 1100) continue;
    bool lit = false;
    for (std::size_t x = 0; x < rows[y].size(); lit = !lit) {
      const std::size_t length = 1 + random() % 30;
      for (std::size_t k = 0; k < length && x < rows[y].size(); ++k, ++x) rows[y][x] = lit ? '1' : '0';
    }
  }
  return rows;
}

struct Job {
  const char* name;
  std::vector<std::string> settings;
  std::string options;  // VemoOptions.cfg, when there is one
};

const Job kJobs[] = {
    {"Plain", {"", "", "1200", "3", "0", "0", "M4", "S1000", "F2400"}, ""},
    {"YCompensation", {"", "", "1200", "3", "0", "2", "M4", "S1000", "F2400"}, ""},
    // Runs under ten pixels are dropped: the program is a small part of the guess.
    {"WideXCompensation", {"", "", "1200", "3", "0.4", "0", "M4", "S1000", "F2400"}, ""},
    {"BothWaysTwice", {"", "", "1200", "3", "0", "0", "M4", "S1000", "F2400"}, "direction = both\npasses = 2\n"},
};

void PrintTo(const Job& job, std::ostream* os) { *os << job.name; }

rlim_t gFileSizeLimit = RLIM_INFINITY;

void limitFileSize() {
  ::signal(SIGXFSZ, SIG_DFL);
  rlimit limit{gFileSizeLimit, gFileSizeLimit};
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

class PagesAhead : public ::testing::TestWithParam<Job> {
 protected:
  static void SetUpTestSuite() {
    rows_ = new std::vector<std::string>(boardRows());
    board_ = new ScratchDir;
    ASSERT_TRUE(saveOneBit(*board_ / "board.png", FIF_PNG, *rows_, false));
  }
  static void TearDownTestSuite() {
    delete board_;
    delete rows_;
  }

  void SetUp() override {
    writeFile(dir / "Vemo.cfg", settingsText(GetParam().settings));
    if (!GetParam().options.empty()) writeFile(dir / "VemoOptions.cfg", GetParam().options);
    fs::copy_file(*board_ / "board.png", dir / "board.png");
    writeFile(dir / "board.nc", kPrevious);
  }

  // The same job where the program is made after the reading.
  RunResult runWithoutPagesAhead() {
    ScratchDir other;
    for (const char* name : {"Vemo.cfg", "VemoOptions.cfg", "board.png"})
      if (fs::exists(dir / name)) fs::copy_file(dir / name, other / name);
    RunResult run = runVemo(other.path(), {"board.png"}, nullptr, withoutUnnamedFiles());
    if (run.status == 0) run.out += "\nprogram:\n" + readFile(other / "board.nc");
    return run;
  }

  static std::vector<std::string>* rows_;
  static ScratchDir* board_;
  ScratchDir dir;
};

std::vector<std::string>* PagesAhead::rows_ = nullptr;
ScratchDir* PagesAhead::board_ = nullptr;

TEST_P(PagesAhead, WriteTheProgramAndSayWhatARunWithoutThemSays) {
  const RunResult without = runWithoutPagesAhead();
  ASSERT_EQ(without.status, 0) << without.err;
  RunResult run = runVemo(dir.path(), {"board.png"});
  run.out += "\nprogram:\n" + readFile(dir / "board.nc");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, without.err);
  EXPECT_TRUE(run.out == without.out) << "console or program differ";
  if (GetParam().options.empty()) {
    const std::optional<Settings> settings = readSettingsFile((dir / "Vemo.cfg").c_str());
    ASSERT_TRUE(settings);
    EXPECT_TRUE(readFile(dir / "board.nc") == referenceProgram(rasterOf(*rows_), *settings)) << "not the program";
  }
  const std::set<std::string> left = namesIn(dir.path());
  EXPECT_EQ(left.count("board.nc") + left.count("board.png") + left.count("Vemo.cfg"), 3u);
  EXPECT_EQ(left.size(), GetParam().options.empty() ? 3u : 4u) << "a file left beside the program";
}

// A limit on the file's size below the guess and above the program ends
// the zeros, not the run; one below the program fails it as always, and
// the previous program stays.
TEST_P(PagesAhead, FileSizeLimitEndsTheZerosNotTheProgram) {
  const RunResult without = runWithoutPagesAhead();
  ASSERT_EQ(without.status, 0) << without.err;
  const std::string program = without.out.substr(without.out.find("\nprogram:\n") + 10);
  for (const rlim_t limit : {static_cast<rlim_t>(program.size()), static_cast<rlim_t>(program.size() - 1)}) {
    writeFile(dir / "board.nc", kPrevious);
    gFileSizeLimit = limit;
    const RunResult run = runVemo(dir.path(), {"board.png"}, limitFileSize);
    gFileSizeLimit = RLIM_INFINITY;
    if (limit == program.size()) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(readFile(dir / "board.nc") == program) << "not the program";
    } else {
      EXPECT_EQ(run.status, 3);
      EXPECT_EQ(run.err, "\nAborting due to runtime error 3 (file I/O error) at line 145 of Vemo()\n\n");
      EXPECT_EQ(readFile(dir / "board.nc"), kPrevious);
    }
  }
}

// A picture cut short after its rows began stops the run as always: the
// program made for it goes, and the previous one stays.
TEST_P(PagesAhead, PictureThatFailsInItsRowsLeavesThePreviousProgram) {
  const std::string whole = readFile(dir / "board.png");
  writeFile(dir / "board.png", whole.substr(0, whole.size() * 3 / 4));
  const RunResult without = runWithoutPagesAhead();
  const RunResult run = runVemo(dir.path(), {"board.png"});
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.status, without.status);
  EXPECT_EQ(run.err, without.err);
  EXPECT_EQ(run.out, without.out);
  EXPECT_EQ(readFile(dir / "board.nc"), kPrevious);
  EXPECT_EQ(namesIn(dir.path()).size(), GetParam().options.empty() ? 3u : 4u);
}

INSTANTIATE_TEST_SUITE_P(Jobs, PagesAhead, ::testing::ValuesIn(kJobs),
                         [](const ::testing::TestParamInfo<Job>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vemo::testing
