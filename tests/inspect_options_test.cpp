// vemo-inspect on the programs that VemoOptions.cfg asks for: it reads and
// times them, says which ways of sweeping it saw, checks them against the
// artwork as the options turn it, writes the framing program, and finds
// the artwork through the image folder as the converter does.
#include <FreeImage.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "support/images.h"
#include "support/process.h"
#include "support/run_inspect.h"
#include "support/worked_examples.h"

namespace vemo::testing {
namespace {

// The worked example with options, converted in `dir`: example.nc.
std::string convertWithOptions(const ScratchDir& dir, const std::string& options) {
  writeFile(dir / "Vemo.cfg", settingsText({"", "", "254", "1", "0.1", "0", "M4", "S1000", "F1200"}));
  writeFile(dir / "VemoOptions.cfg", options);
  EXPECT_TRUE(saveGrey(dir / "example.png", FIF_PNG, greyOf(kEightByThree)));
  EXPECT_EQ(runVemo(dir.path(), {"example.png"}).status, 0);
  return readFile(dir / "example.nc");
}

// Trimmed rows both ways, with the reverse offset: what the summary says
// of them, and the check.
TEST(InspectOptions, TrimmedRowsBothWaysAreReadAndChecked) {
  ScratchDir dir;
  const std::string program = convertWithOptions(dir, "sweep = trimmed\ndirection = both\nreverse offset = 0.05\n");
  ASSERT_EQ(program,
            "G90\nG0 X0 Y0 F1200\nM4\nM8\n"
            "G0 X0.55 Y0\nG1 X1.55 S0\nX1.7 S1000\nX2.7 S0\n"
            "G0 X2.3 Y0.1\nG1 X1.3 S0\nX1.2 S1000\nX0.2 S0\n"
            "M5\nM9\nM2\n");
  RunResult r = runInspect(dir.path(), {"example.nc", "example.png"});
  EXPECT_EQ(r.out,
            "Program             example.nc\n"
            "Lines               15 (120 bytes)\n"
            "Rows swept          2 (1 right to left, 1 left to right starting away from X0)\n"
            "Burning moves       2\n"
            "Burned length       0.250 mm\n"
            "Travel length       4.962 mm\n"
            "Bounding box        X 0.000 to 2.700 mm, Y 0.000 to 0.100 mm, overscan included\n"
            "Laser mode text     \"M4\"\n"
            "Speed text          \"F1200\"\n"
            "Power text          \"S1000\" on 2 moves\n"
            // Two rows: one step, which 252 to 254 dpi fit alike.
            "Pixel pitch         0.1007937 mm (252 dpi; the steps allow 252 to 254), from 1 row step\n"
            "Machine             assumed (no --machine): rapid 6000 mm/min, acceleration 500 mm/s^2\n"
            "                    junction deviation 0.01 mm, 80 steps/mm, laser mode, idle lock 25 ms\n"
            // Grbl 1.1 takes 0.387 s (inspect/job_time_test.cpp).
            "Job time            0.4 s (feed 1200 mm/min, as Grbl 1.1 plans it)\n"
            "Settings            Vemo.cfg of the working folder\n"
            "Preview             example.preview.png, 26 x 2 pixels\n"
            "Artwork             example.png, 8 x 3 pixels\n"
            "Pixels to burn      6\n"
            "Pixels burned       6\n"
            "Burned, should not  0\n"
            "Not burned, should  0\n"
            "Difference          example.diff.png, 8 x 3 pixels\n"
            "Check               passed: the program burns what the artwork shows\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// Programs altered by one move fail with exact counts: the right-to-left
// run switched off (3 pixels not burned), or moved a pixel on (one pixel
// burned that should not be, one not burned that should).
TEST(InspectOptions, AlteredRightToLeftRowsFailWithExactCounts) {
  ScratchDir dir;
  const std::string program = convertWithOptions(dir, "direction = both\n");
  const struct {
    const char* name;
    std::string from, to;
    const char* counts;
  } cases[] = {
      {"SwitchedOff", "X1.15 S1000\n", "X1.15 S0\n",
       "Pixels burned       3\nBurned, should not  0\nNot burned, should  3\n"},
      {"MovedAPixelOn", "G1 X1.25 S0\nX1.15 S1000\n", "G1 X1.35 S0\nX1.25 S1000\n",
       "Pixels burned       6\nBurned, should not  1\nNot burned, should  1\n"},
  };
  for (const auto& c : cases) {
    std::string altered = program;
    ASSERT_NE(altered.find(c.from), std::string::npos) << c.name;
    altered.replace(altered.find(c.from), c.from.size(), c.to);
    writeFile(dir / "altered.nc", altered);
    RunResult r = runInspect(dir.path(), {"altered.nc", "example.png"});
    EXPECT_NE(r.out.find(std::string("Pixels to burn      6\n") + c.counts), std::string::npos) << c.name << r.out;
    EXPECT_EQ(r.status, 1) << c.name;
  }
}

// Blank spans crossed rapidly and several passes are read and named; the
// rows of the second pass burn the same pixels again.
TEST(InspectOptions, SkippedSpansAndPassesAreNamed) {
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", settingsText({"", "", "254", "0.5", "0", "0", "M4", "S1000", "F1200"}));
  writeFile(dir / "VemoOptions.cfg", "skip blank = 1\npasses = 3\n");
  ASSERT_TRUE(saveGrey(dir / "board.png", FIF_PNG,
                       greyOf({"000000000000000000000000000000", "111000000000000000000000000111"})));
  ASSERT_EQ(runVemo(dir.path(), {"board.png"}).status, 0);
  RunResult r = runInspect(dir.path(), {"board.nc", "board.png"});
  EXPECT_NE(r.out.find("Rows swept          6\nBlank spans         3 crossed by rapid moves\nPasses              3\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Check               passed"), std::string::npos) << r.out;
  EXPECT_EQ(r.status, 0);
}

// Mirror and negative: the check turns the artwork as the options say.
TEST(InspectOptions, MirrorAndNegativeAreCheckedAsTurned) {
  ScratchDir dir;
  convertWithOptions(dir, "mirror = y\nnegative = yes\n");
  RunResult turned = runInspect(dir.path(), {"example.nc", "example.png"});
  EXPECT_NE(turned.out.find("Check               passed"), std::string::npos) << turned.out;
  EXPECT_EQ(turned.status, 0);
  // Without the options, the same program does not burn the artwork.
  std::filesystem::remove(dir / "VemoOptions.cfg");
  RunResult plain = runInspect(dir.path(), {"example.nc", "example.png"});
  EXPECT_EQ(plain.status, 1) << plain.out;
}

// The framing program traces the burned area with the program's own texts.
TEST(InspectOptions, FrameTracesTheBurnedArea) {
  ScratchDir dir;
  convertWithOptions(dir, "direction = both\nreverse offset = 0.05\n");
  RunResult off = runInspect(dir.path(), {"--frame", "example.nc"});
  EXPECT_NE(off.out.find("Frame               example.frame.nc, X 1.15 to 1.7 mm, Y 0 to 0.1 mm, laser off\n"),
            std::string::npos)
      << off.out;
  EXPECT_EQ(readFile(dir / "example.frame.nc"),
            "G90\nG0 X1.15 Y0 F1200\nM4\nG1 X1.7 Y0 S0\nX1.7 Y0.1 S0\nX1.15 Y0.1 S0\nX1.15 Y0 S0\nM5\nM2\n");
  RunResult low = runInspect(dir.path(), {"--frame-power", "S10", "example.nc"});
  EXPECT_NE(low.out.find("Frame               example.frame.nc, X 1.15 to 1.7 mm, Y 0 to 0.1 mm, at S10\n"),
            std::string::npos)
      << low.out;
  EXPECT_EQ(readFile(dir / "example.frame.nc"),
            "G90\nG0 X1.15 Y0 F1200\nM4\nG1 X1.7 Y0 S10\nX1.7 Y0.1 S10\nX1.15 Y0.1 S10\nX1.15 Y0 S10\nM5\nM2\n");
  EXPECT_EQ(low.status, 0);

  // Never written over the program itself.
  std::filesystem::remove(dir / "example.frame.nc");
  std::filesystem::create_symlink("example.nc", dir / "example.frame.nc");
  RunResult refused = runInspect(dir.path(), {"--frame", "example.nc"});
  EXPECT_EQ(refused.err, "vemo-inspect: will not write example.frame.nc over its own program or image\n");
  EXPECT_EQ(refused.status, 5);
  EXPECT_EQ(std::filesystem::read_symlink(dir / "example.frame.nc"), "example.nc");
}

// The artwork is found as the converter finds it: below the image folder
// of Vemo.cfg, wherever the program is.
TEST(InspectOptions, ArtworkIsFoundThroughTheImageFolder) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "art");
  std::filesystem::create_directory(dir / "out");
  writeFile(dir / "Vemo.cfg", settingsText({"art/", "out/", "254", "1", "0.1", "0", "M4", "S1000", "F1200"}));
  ASSERT_TRUE(saveGrey(dir / "art/x.png", FIF_PNG, greyOf(kEightByThree)));
  ASSERT_EQ(runVemo(dir.path(), {"x.png"}).status, 0);
  RunResult r = runInspect(dir.path(), {"out/x.nc", "x.png"});
  EXPECT_NE(r.out.find("Artwork             art/x.png, 8 x 3 pixels\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Check               passed"), std::string::npos) << r.out;
  EXPECT_EQ(r.status, 0);
}

// The check passes on the converter's output for the options together: on
// the example board, every way of sweeping, and mirror, negative and passes
// on the shortest of them.
TEST(InspectOptions, CheckPassesOnTheExampleBoardForEveryCombination) {
  const std::string examples = std::string(VEMO_SOURCE_DIR) + "/examples/";
  ScratchDir dir;
  std::filesystem::copy_file(examples + "board.png", dir / "board.png");
  std::filesystem::copy_file(examples + "Vemo.cfg", dir / "Vemo.cfg");
  std::vector<std::string> combinations;
  for (const char* sweep : {"full", "trimmed"})
    for (const char* direction : {"one-way", "both"})
      for (const char* offset : {"0", "0.05"})
        for (const char* skip : {"", "skip blank = 2\n"})
          combinations.push_back(std::string("sweep = ") + sweep + "\ndirection = " + direction +
                                 "\nreverse offset = " + offset + "\n" + skip);
  for (const char* mirror : {"none", "x", "y"})
    for (const char* negative : {"no", "yes"})
      for (const char* passes : {"1", "2"})
        combinations.push_back(std::string("sweep = trimmed\ndirection = both\nskip blank = 2\nmirror = ") + mirror +
                               "\nnegative = " + negative + "\npasses = " + passes + "\n");
  for (const std::string& options : combinations) {
    writeFile(dir / "VemoOptions.cfg", options);
    ASSERT_EQ(runVemo(dir.path(), {"board.png"}).status, 0) << options;
    RunResult r = runInspect(dir.path(), {"board.nc", "board.png"});
    EXPECT_NE(r.out.find("Burned, should not  0\nNot burned, should  0\n"), std::string::npos) << options << r.out;
    EXPECT_EQ(r.out.find("Warning"), std::string::npos) << options << r.out;
    EXPECT_EQ(r.status, 0) << options;
  }
}

// And on the real boards, where the folder of board images is at hand; the
// job time lies within 0.5 % of what Grbl 1.1 itself, built as a host
// program, took over the same programs on the assumed machine.
TEST(InspectOptions, CheckPassesOnTheBenchmarkBoards) {
  const std::string bench = std::string(VEMO_BOARD_IMAGES) + "/";
  const char* const boards[] = {"ekf2_l1_600_invpal.png", "protel_top_600_grey.png", "kicad_video_1200_bw.png"};
  struct Options {
    const char* text;
    double firmwareSeconds[3];  // in the order of `boards`
  };
  bool any = false;
  for (std::size_t b = 0; b < std::size(boards); ++b) {
    const char* board = boards[b];
    if (!fileExists(bench + board)) continue;
    any = true;
    ScratchDir dir;
    const std::string dpi = std::string(board).find("1200") != std::string::npos ? "1200" : "600";
    writeFile(dir / "Vemo.cfg", settingsText({bench, "", dpi, "3", "0.08", "1", "M4", "S800", "F2400"}));
    for (const Options& options : {
             Options{"sweep = trimmed\n", {20419.032, 10072.140, 44361.632}},
             Options{"sweep = trimmed\ndirection = both\nreverse offset = 0.03\n", {14185.317, 6877.673, 31065.941}},
             Options{"sweep = trimmed\ndirection = both\nskip blank = 5\n", {10958.937, 6740.829, 26669.302}},
             Options{"mirror = x\nnegative = yes\n", {24093.196, 16948.802, 55628.362}},
         }) {
      writeFile(dir / "VemoOptions.cfg", options.text);
      ASSERT_EQ(runVemo(dir.path(), {board}).status, 0) << board << options.text;
      const std::string program = std::string(board).substr(0, std::string(board).size() - 4) + ".nc";
      RunResult r = runInspect(dir.path(), {program, board});
      EXPECT_NE(r.out.find("Burned, should not  0\nNot burned, should  0\n"), std::string::npos)
          << board << " " << options.text << r.out;
      EXPECT_NEAR(jobTimeSeconds(r.out), options.firmwareSeconds[b], 0.005 * options.firmwareSeconds[b])
          << board << " " << options.text << r.out;
      EXPECT_EQ(r.status, 0) << board << " " << options.text;
    }
  }
  if (!any) GTEST_SKIP() << "no board images in " << bench;
}

}  // namespace
}  // namespace vemo::testing
