/*
 * Runs a job's steps on small files in a scratch folder, made the working folder because settings
 * and options are looked up there. One case drives a single job object through its failures,
 * rewriting the files in between. The other follows a good job to the pixels of the turned board.
 */
#include "job/job_inputs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/images.h"
#include "support/process.h"
#include "support/transcript.h"

namespace vemo {
namespace {

using testing::ScratchDir;
using testing::writeFile;

// The working folder is the scratch folder while a case runs: the job's
// files are read from there.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(before_); }

 private:
  std::filesystem::path before_;
};

TEST(JobInputs, EachStepSaysWhatWentWrong) {
  ScratchDir dir;
  // Destroyed before dir, so the old working folder is back before the scratch folder's destructor
  // runs.
  InFolder here(dir.path());
  JobInputs job;
  EXPECT_FALSE(job.readSettings());
  EXPECT_EQ(job.settingsProblem().kind, FileProblem::kSystem);

  writeFile("Vemo.cfg", testing::settingsText({"", "", "0", "1", "0", "0", "M4", "S1", "F1"}));
  ASSERT_TRUE(job.readSettings());
  EXPECT_EQ(job.unusableSetting(), UnusableSetting::kDpi);
  EXPECT_EQ(job.readOptions(), JobInputs::OptionsFile::kNone);
  writeFile("VemoOptions.cfg", "passes = 0\n");
  ASSERT_EQ(job.readOptions(), JobInputs::OptionsFile::kProblem);
  EXPECT_EQ(job.optionsProblem().kind, OptionsProblem::kBadValue);

  // With the resolution of its coordinates beyond any number.
  writeFile("Vemo.cfg", testing::settingsText({"", "", "1e-37", "1", "0", "0", "M4", "S1", "F1"}));
  writeFile("VemoOptions.cfg", "mirror = x\n");
  ASSERT_TRUE(job.readSettings());
  ASSERT_EQ(job.readOptions(), JobInputs::OptionsFile::kRead);
  EXPECT_FALSE(job.readPicture("missing.png"));
  EXPECT_EQ(job.picture().problem, RasterReading::kCannotOpen);
  ASSERT_TRUE(testing::saveGrey("board.png", FIF_PNG, testing::greyOf({"100", "000"})));
  ASSERT_TRUE(job.readPicture("board.png"));
  // The pitch, 25.4 / 1e-37 = 2.54e38 mm, still fits a 32-bit float, whose largest is about
  // 3.4e38; three columns of it, 7.62e38, do not.
  EXPECT_EQ(job.checkAndTurnBoard(), UnusableSetting::kDpi);
}

TEST(JobInputs, TheBoardIsTurnedAsTheOptionsSay) {
  ScratchDir dir;
  InFolder here(dir.path());
  writeFile("Vemo.cfg", testing::settingsText(testing::plainSettings()));
  writeFile("VemoOptions.cfg", "mirror = x\nnegative = yes\n");
  ASSERT_TRUE(testing::saveGrey("board.png", FIF_PNG, testing::greyOf({"100", "000"})));
  JobInputs job;
  ASSERT_TRUE(job.readSettings());
  ASSERT_EQ(job.readOptions(), JobInputs::OptionsFile::kRead);
  ASSERT_TRUE(job.readPicture("board.png"));
  EXPECT_EQ(job.checkAndTurnBoard(), std::nullopt);
  const BinaryRaster& raster = job.picture().raster;
  // Mirrored: the lit pixel at the right; then negative: every other lit.
  EXPECT_EQ(raster.line(0)[0] & 0xE0, 0xC0);
  // The mask keeps the row's three pixels, the leftmost in the top bit: 100 turns to 001, then to
  // 110, which is 0xC0; 000 ends as 111, 0xE0.
  EXPECT_EQ(raster.line(1)[0] & 0xE0, 0xE0);
}

}  // namespace
}  // namespace vemo
