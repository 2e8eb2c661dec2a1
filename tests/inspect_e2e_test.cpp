// End to end: the built converter writes a program, the built vemo-inspect
// reads it.
#include <FreeImage.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>

#include "inspect/offset_test.h"
#include "inspect/pictures.h"
#include "inspect/program_reader.h"
#include "support/images.h"
#include "support/process.h"
#include "support/run_inspect.h"
#include "support/worked_examples.h"

namespace vemo::inspect {
namespace {

using vemo::testing::readFile;
using vemo::testing::RunResult;
using vemo::testing::ScratchDir;
using vemo::testing::writeFile;

// The texts go to settingsText by position: two empty fields, DPI, overscan, X compensation, Y
// compensation, mode, power and speed. A value put in another place would still compile, as the
// fields are plain texts. The numbers stay texts because tests pass ones like "1.02" and "0"
// exactly as they are to stand in Vemo.cfg.
std::string settings(const std::string& dpi, const std::string& overscan, const std::string& xCompensation,
                     int yCompensation, const std::string& power = "S1000", const std::string& speed = "F1200") {
  return vemo::testing::settingsText(
      {"", "", dpi, overscan, xCompensation, std::to_string(yCompensation), "M4", power, speed});
}

// The worked example converted in a scratch folder: example.png, example.nc.
void convertWorkedExample(const ScratchDir& dir) {
  // At 254 DPI a pixel is 25.4 / 254 = 0.1 mm, so one pixel is one step of the first decimal in
  // the program's coordinates. The edits in AlteredPrograms and the counts they expect rest on
  // this pitch.
  writeFile(dir / "Vemo.cfg", settings("254", "1", "0.1", 0));
  // gtest's fatal assertions return from the function they stand in, which is why this helper
  // returns void. They leave only the helper: the calling test goes on, marked as failed.
  ASSERT_TRUE(vemo::testing::saveGrey(dir / "example.png", FIF_PNG, vemo::testing::greyOf(testing::kEightByThree)));
  RunResult vemo = vemo::testing::runVemo(dir.path(), {"example.png"});
  ASSERT_EQ(vemo.status, 0) << vemo.out;
  // The program is pinned to its full text before a test uses it. AlteredPrograms searches it for
  // exact lines and the summaries quote its figures, so a change in the converter's output shows
  // here first and not as a puzzling count later.
  ASSERT_EQ(readFile(dir / "example.nc"), testing::kEightByThreeProgram);
}

const std::string& kWorkedExampleSummary = testing::kEightByThreeSummary;

// The whole output is compared, so the order and the wording of the lines are part of what is
// tested. The last assertions check that inspecting leaves the program alone, in its bytes and in
// its time of writing.
TEST(InspectEndToEnd, WorkedExamplePasses) {
  ScratchDir dir;
  convertWorkedExample(dir);
  // Taken after the conversion and before the inspection, so a rewrite of the program with the
  // same bytes would still show as a newer time.
  auto modified = std::filesystem::last_write_time(dir / "example.nc");
  RunResult r = testing::runInspect(dir.path(), {"example.nc", "example.png"});
  EXPECT_EQ(r.out, kWorkedExampleSummary +
                       "Settings            Vemo.cfg of the working folder\n"
                       "Preview             example.preview.png, 29 x 3 pixels\n"
                       "Artwork             example.png, 8 x 3 pixels\n"
                       "Pixels to burn      6\n"
                       "Pixels burned       6\n"
                       "Burned, should not  0\n"
                       "Not burned, should  0\n"
                       "Difference          example.diff.png, 8 x 3 pixels\n"
                       "Check               passed: the program burns what the artwork shows\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(vemo::testing::fileExists(dir / "example.preview.png"));
  EXPECT_TRUE(vemo::testing::fileExists(dir / "example.diff.png"));
  EXPECT_EQ(readFile(dir / "example.nc"), testing::kEightByThreeProgram);
  EXPECT_EQ(std::filesystem::last_write_time(dir / "example.nc"), modified);
}

// The machine's figures from a "$$" listing saved from a sender's console,
// the command line's rates in place of its own, and where they came from.
// (Grbl 1.1 on the listed machine: 0.794 s; with the idle lock 0.819 s.)
TEST(InspectEndToEnd, TheMachineTheJobTimeIsFor) {
  ScratchDir dir;
  convertWorkedExample(dir);
  // The listing keeps the echoed command and the closing "ok", so the reader has to pass over
  // lines that are not settings. $1=255 is Grbl's value for motors that stay on, hence "without an
  // idle lock" in the first case.
  writeFile(dir / "grbl.txt",
            "> $$\n$1=255\n$11=0.010\n$32=1\n$100=80.000\n$101=80.000\n$110=3000.000\n$111=3000.000\n"
            "$120=1000.000\n$121=1000.000\nok\n");
  // Only the two rapid rates are listed. The second case therefore expects the other seven
  // settings to be named as assumed, and the 3000 of this file to give way to --rapid 6000.
  writeFile(dir / "partial.txt", "$110=3000\n$111=3000\nok\n");
  struct Case {
    std::vector<std::string> args;
    std::string lines;  // from "Machine" to "Job time"
  };
  // The cases use both spellings of an option, "--rapid 6000" and "--rapid=3000". The first and
  // the third describe the same rapid rate and acceleration from different sources, and both come
  // to 0.8 s; the second has half the acceleration and takes 1.0 s.
  for (const Case& c : {
           Case{{"--machine", "grbl.txt", "example.nc"},
                "Machine             grbl.txt: rapid 3000 mm/min, acceleration 1000 mm/s^2\n"
                "                    junction deviation 0.01 mm, 80 steps/mm, laser mode, motors kept on without an "
                "idle "
                "lock\n"
                "Job time            0.8 s (feed 1200 mm/min, as Grbl 1.1 plans it)\n"},
           Case{{"--machine=partial.txt", "--rapid", "6000", "example.nc"},
                "Machine             partial.txt, with --rapid: rapid 6000 mm/min, acceleration 500 mm/s^2\n"
                "                    junction deviation 0.01 mm, 80 steps/mm, laser mode, idle lock 25 ms\n"
                "                    assumed for $1 $11 $32 $100 $101 $120 $121, which it does not list\n"
                "Job time            1.0 s (feed 1200 mm/min, as Grbl 1.1 plans it)\n"},
           Case{{"--accel", "1000", "--rapid=3000", "example.nc"},
                "Machine             assumed (no --machine), with --rapid and --accel: rapid 3000 mm/min, acceleration "
                "1000 mm/s^2\n"
                "                    junction deviation 0.01 mm, 80 steps/mm, laser mode, idle lock 25 ms\n"
                "Job time            0.8 s (feed 1200 mm/min, as Grbl 1.1 plans it)\n"},
       }) {
    RunResult r = testing::runInspect(dir.path(), c.args);
    // Only the start needs an assertion, since substr throws when it begins past the end. Were
    // "Settings" not found, the length would be huge, substr would stop at the end of the text,
    // and the comparison below would fail with the output shown.
    const std::size_t from = r.out.find("Machine"), to = r.out.find("Settings");
    ASSERT_NE(from, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(from, to - from), c.lines);
    EXPECT_EQ(r.status, 0);
  }
}

// Without IMAGE the settings of the working folder are used for the margins
// when they fit the program.
TEST(InspectEndToEnd, WithoutTheArtwork) {
  // Settings that do not fit are no error when no artwork is given: the status stays 0 and the
  // preview keeps its size of 29 x 3 pixels; only the Settings line changes.
  // TheCheckNeedsUsableSettings covers the stricter rule that holds with an artwork.
  ScratchDir dir;
  convertWorkedExample(dir);
  struct Case {
    std::string settingsFile;  // empty: none
    std::string settingsLine;
  };
  // The second case differs from the program in the DPI alone, 25.4 / 600 = 0.042 mm a pixel
  // against 0.1 mm. The third differs by 0.02 mm of overscan, a fifth of a pixel, and must still
  // be noticed.
  for (const Case& c : {Case{settings("254", "1", "0.1", 0), "Vemo.cfg of the working folder, which fits the program"},
                        Case{settings("600", "1", "0.1", 0),
                             "Vemo.cfg of the working folder does not fit the program: no margins shown"},
                        Case{settings("254", "1.02", "0.1", 0),
                             "Vemo.cfg of the working folder does not fit the program: no margins shown"},
                        Case{"", "none (no Vemo.cfg in the working folder): no margins shown"}}) {
    // The conversion and the case before leave a Vemo.cfg behind. It has to go first, or the last
    // case, which writes none, would find the old one.
    std::filesystem::remove(dir / "Vemo.cfg");
    if (!c.settingsFile.empty()) writeFile(dir / "Vemo.cfg", c.settingsFile);
    RunResult r = testing::runInspect(dir.path(), {"example.nc"});
    EXPECT_EQ(r.out, kWorkedExampleSummary + "Settings            " + c.settingsLine + "\n" +
                         "Preview             example.preview.png, 29 x 3 pixels\n");
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(vemo::testing::fileExists(dir / "example.diff.png"));
  }
}

// A picture with runs of every length, runs to the row's end, lone pixels
// at the threshold (127 lit, 126 not) and a diagonal.
vemo::testing::GreyRows boardLike(int width, int height) {
  // Later lines overwrite earlier ones, so their order decides the picture. At width 61 the pixel
  // x = 60, y = 0 is set to 255 by the blocks, to 126 by the columns and at last to 230 by the
  // right edge, so it is lit. The pixel x = 10, y = 1 gets only 127 and stands alone among dark
  // neighbours.
  vemo::testing::GreyRows rows(height, std::vector<std::uint8_t>(width, 0));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t& v = rows[y][x];
      if ((x / 5 + y / 4) % 3 == 0) v = 255;
      if (x == y || x == y + 1) v = 200;
      if (x % 7 == 3 && y % 3 == 1) v = 127;
      if (x % 11 == 5) v = 126;
      // The lit run at the right edge is y % 4 + 1 pixels long: 1 pixel in row 0, 4 in row 3, then
      // 1 again in row 4. It comes last so that none of the patterns above can break it off before
      // the edge.
      if (x >= width - 1 - y % 4) v = 230;
    }
  }
  return rows;
}

// One-bit pictures cannot hold grey values, so the threshold is applied here: 127 becomes '1' and
// 126 becomes '0'. It has to be the split boardLike is built around, or the one-bit cases would
// show a different board from the grey ones.
std::vector<std::string> bitsOf(const vemo::testing::GreyRows& grey) {
  std::vector<std::string> rows;
  for (const auto& line : grey) {
    std::string row;
    for (std::uint8_t v : line) row += v >= 127 ? '1' : '0';
    rows.push_back(row);
  }
  return rows;
}

// The values index the table of names in nameOf, so a new kind needs its name at the same place
// there, a branch in the test's switch and an entry in everyKind.
enum class Kind { kGreyPng, kColourBmp, kColourPng, kOneBitInvertedPng, kOneBitInvertedBmp, kGreyJpeg, kGreyTiff };

struct KindCase {
  Kind kind;
  int yCompensation;
  const char* xCompensation;
};

// gtest takes only letters, digits and underscores in these names, so a compensation of "0.1"
// cannot appear as it is and becomes "X", while "0" becomes "NoX". A colour BMP with Y
// compensation 1 and X compensation 0.1 is named ColourBmpY1X. The compensation is made a
// std::string first because comparing two char pointers would compare addresses.
std::string nameOf(const ::testing::TestParamInfo<KindCase>& info) {
  const char* kinds[] = {"GreyPng",           "ColourBmp", "ColourPng", "OneBitInvertedPng",
                         "OneBitInvertedBmp", "GreyJpeg",  "GreyTiff"};
  return std::string(kinds[static_cast<int>(info.param.kind)]) + "Y" + std::to_string(info.param.yCompensation) +
         (std::string(info.param.xCompensation) == "0" ? "NoX" : "X");
}

class EveryKindOfImage : public ::testing::TestWithParam<KindCase> {};

// The same picture file goes to the converter and then to vemo-inspect, and a disagreement between
// them over any pixel fails the check. The program is not compared with boardLike's values, so
// what JPEG's lossy coding does to the greys does not matter as long as both programs read the
// file alike.
TEST_P(EveryKindOfImage, TheConvertersOwnProgramPasses) {
  const KindCase& c = GetParam();
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", settings("600", "3", c.xCompensation, c.yCompensation, "S800", "F2400"));
  vemo::testing::GreyRows grey = boardLike(61, 37);
  std::string image;
  bool saved = false;
  switch (c.kind) {
    case Kind::kGreyPng:
      // The assignment inside the argument also records the file's name in image, which is passed
      // to both programs after the switch. The other branches do the same.
      saved = vemo::testing::saveGrey(dir / (image = "board.png"), FIF_PNG, grey);
      break;
    case Kind::kColourBmp:
      saved = vemo::testing::saveColour(dir / (image = "board.bmp"), FIF_BMP, grey, 30);
      break;
    case Kind::kColourPng:
      saved = vemo::testing::saveColour(dir / (image = "board.png"), FIF_PNG, grey, -45);
      break;
    case Kind::kOneBitInvertedPng:  // the palette shows the stored 1 bits black
      saved = vemo::testing::saveWhiteFirstPalettePng(dir / (image = "board.png"), bitsOf(grey));
      break;
    case Kind::kOneBitInvertedBmp:
      saved = vemo::testing::saveOneBit(dir / (image = "board.bmp"), FIF_BMP, bitsOf(grey), true);
      break;
    case Kind::kGreyJpeg:
      saved = vemo::testing::saveGrey(dir / (image = "board.jpg"), FIF_JPEG, grey, JPEG_QUALITYGOOD);
      break;
    case Kind::kGreyTiff:
      saved = vemo::testing::saveGrey(dir / (image = "board.tif"), FIF_TIFF, grey);
      break;
  }
  // saved starts as false, so a kind without a branch in the switch stops here and not with a
  // message about a picture that does not exist.
  ASSERT_TRUE(saved);
  RunResult vemo = vemo::testing::runVemo(dir.path(), {image});
  ASSERT_EQ(vemo.status, 0) << vemo.out;
  RunResult r = testing::runInspect(dir.path(), {"board.nc", image});
  // 25.4 / 600 = 0.0423333 mm. The pitch is found in the output as a check that the program was
  // read at the DPI of the settings.
  EXPECT_NE(r.out.find("Pixel pitch         0.04233333 mm (600 dpi)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Burned, should not  0\nNot burned, should  0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Check               passed"), std::string::npos) << r.out;
  // Guards against an empty success: a picture read as wholly dark by both programs would pass
  // with no differing pixel. The line feed in the searched text ties it to a count of exactly 0.
  EXPECT_EQ(r.out.find("Pixels to burn      0\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// 7 kinds, 3 Y compensations and 2 X compensations give 42 cases. The X compensation is kept as a
// pointer to a string literal, which lives as long as the program, so the cases can be copied
// freely.
std::vector<KindCase> everyKind() {
  std::vector<KindCase> cases;
  for (Kind kind : {Kind::kGreyPng, Kind::kColourBmp, Kind::kColourPng, Kind::kOneBitInvertedPng,
                    Kind::kOneBitInvertedBmp, Kind::kGreyJpeg, Kind::kGreyTiff})
    for (int y : {0, 1, 2})
      for (const char* x : {"0", "0.1"}) cases.push_back({kind, y, x});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, EveryKindOfImage, ::testing::ValuesIn(everyKind()), nameOf);

// from is looked up as plain text and only its first occurrence is replaced, so it must be long
// enough to hit the intended line. counts is compared with the output from "Pixels to burn" to its
// very end, the closing verdict included.
struct Alteration {
  const char* name;
  std::string from, to;
  std::string counts;  // the check's lines
};

class AlteredPrograms : public ::testing::TestWithParam<Alteration> {};

// Only the program is altered. The artwork and Vemo.cfg stay as converted, so each difference
// comes from the edit. Status 1 means that the check ran and failed, as against the higher
// statuses for input that could not be used.
TEST_P(AlteredPrograms, FailWithTheRightCounts) {
  const Alteration& a = GetParam();
  ScratchDir dir;
  convertWorkedExample(dir);
  std::string program = readFile(dir / "example.nc");
  // A text that is not found would make replace throw, and it would mean that the converter's
  // output has changed; the assertion stops the case before that.
  std::size_t at = program.find(a.from);
  ASSERT_NE(at, std::string::npos);
  writeFile(dir / "example.nc", program.replace(at, a.from.size(), a.to));
  RunResult r = testing::runInspect(dir.path(), {"example.nc", "example.png"});
  std::size_t check = r.out.find("Pixels to burn");
  ASSERT_NE(check, std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(check), a.counts);
  EXPECT_EQ(r.status, 1);
}

// With pixels of 0.1 mm, moving the end of a burn from X1.25 to X1.45 burns 0.2 mm more: 2 extra
// pixels, so 6 + 2 = 8 burned and 2 differ. "Pixels burned" counts inside the artwork only: in
// OneMoveBurning it stays at 6, while the 12 pixels past the edges appear in the line after it and
// still fail the check.
INSTANTIATE_TEST_SUITE_P(
    Table, AlteredPrograms,
    ::testing::Values(
        Alteration{"OneBurningMoveOff", "X1.7 S1000\n", "X1.7 S0\n",
                   "Pixels to burn      6\nPixels burned       3\nBurned, should not  0\nNot burned, should  3\n"
                   "Difference          example.diff.png, 8 x 3 pixels\nCheck               failed: 3 pixels differ\n"},
        Alteration{
            "OneMoveBurning", "X1.7 S1000\nX2.8 S0\n", "X1.7 S1000\nX2.8 S1000\n",
            "Pixels to burn      6\nPixels burned       6\n"
            "Burned, should not  12 (12 beyond the artwork's edges)\nNot burned, should  0\n"
            "Difference          example.diff.png, 8 x 3 pixels\nCheck               failed: 12 pixels differ\n"},
        Alteration{"OneRowDropped", "G1 X1.15 S0\nX1.25 S1000\nX2.8 S0\nG0 X0 Y0.2\n", "",
                   "Pixels to burn      6\nPixels burned       3\nBurned, should not  0\nNot burned, should  3\n"
                   "Difference          example.diff.png, 8 x 3 pixels\nCheck               failed: 3 pixels differ\n"},
        Alteration{
            "OneCoordinateShifted", "X1.25 S1000", "X1.45 S1000",
            "Pixels to burn      6\nPixels burned       8\nBurned, should not  2\nNot burned, should  0\n"
            "Difference          example.diff.png, 8 x 3 pixels\nCheck               failed: 2 pixels differ\n"}),
    [](const ::testing::TestParamInfo<Alteration>& info) { return info.param.name; });

// The statuses expected here: 2 for a wrong command line or a program or machine file that cannot
// be used, 3 for a program whose text is refused, 4 for an artwork that cannot be read. Other
// tests add 4 for unusable settings, 5 for output that cannot be written and 6 for lack of memory.
struct Failure {
  const char* name;
  std::vector<std::string> args;
  std::string err;
  int status;
};

class InspectFailures : public ::testing::TestWithParam<Failure> {};

// Used in two places: after the message on the error stream when the command line is wrong, and
// alone on the standard output for --help. VEMO_VERSION has to be a string literal, as it is
// joined to its neighbours by the compiler.
const std::string kUsage =
    "usage: vemo-inspect [--machine FILE] [--accel MM_PER_S2] [--rapid MM_PER_MIN] [--frame] [--frame-power TEXT]\n"
    "                    PROGRAM.nc [IMAGE]\n"
    "       vemo-inspect --offset-test FILE\n"
    "       vemo-inspect --help | --version\n"
    "vemo-inspect " VEMO_VERSION ": what a program of vemo burns, and whether it burns what IMAGE shows\n";

// In a folder with the worked example, a malformed program, an empty one,
// a folder, a text file and a broken PNG.
TEST_P(InspectFailures, StopWithAMessageAndStatus) {
  // Each case gets its own folder with the full set of files, so a case may name any of them
  // whatever the order of the run. The standard output must stay empty: these failures are found
  // before the summary is printed, unlike a picture that cannot be written.
  const Failure& f = GetParam();
  ScratchDir dir;
  convertWorkedExample(dir);
  writeFile(dir / "bad.nc", "G90\nG0 X0 Y0 F1\nM4\nM8\nZ5\nM5\nM9\nM2\n");
  writeFile(dir / "empty.nc", "");
  writeFile(dir / "notes.txt", "not a picture\n");
  // The file opens with the PNG signature and then holds no usable data. Its format is therefore
  // recognised and the loading fails, which gives another message than notes.txt, whose format
  // stays unknown.
  writeFile(dir / "broken.png", "\x89PNG\r\n\x1a\n broken");
  writeFile(dir / "bad.txt", "$110=6000\n$120=0\n");
  std::filesystem::create_directory(dir / "folder.nc");
  RunResult r = testing::runInspect(dir.path(), f.args);
  EXPECT_EQ(r.err, f.err);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, f.status);
}

// The cases with too many names or an unknown option do not depend on the files: a.nc, b.png and c
// do not exist, yet the complaint is about their number. MachineListsNoSetting passes the program
// itself as the listing, a file that can be read but holds no "$" setting.
INSTANTIATE_TEST_SUITE_P(
    Table, InspectFailures,
    ::testing::Values(
        Failure{"NoArguments", {}, "vemo-inspect: no program named\n" + kUsage, 2},
        Failure{"TooManyNames", {"a.nc", "b.png", "c"}, "vemo-inspect: too many names\n" + kUsage, 2},
        Failure{"UnknownOption", {"--fast", "example.nc"}, "vemo-inspect: unknown option --fast\n" + kUsage, 2},
        Failure{"AccelerationNotANumber",
                {"--accel", "fast", "example.nc"},
                "vemo-inspect: --accel needs a positive number, not \"fast\"\n" + kUsage,
                2},
        Failure{"AccelerationMissing", {"example.nc", "--accel"}, "vemo-inspect: --accel needs a value\n" + kUsage, 2},
        Failure{"RapidRateZero",
                {"--rapid=0", "example.nc"},
                "vemo-inspect: --rapid needs a positive number, not \"0\"\n" + kUsage,
                2},
        Failure{"MachineWithoutName",
                {"--machine=", "example.nc"},
                "vemo-inspect: --machine needs a file name\n" + kUsage,
                2},
        Failure{"MachineMissing",
                {"--machine", "missing.txt", "example.nc"},
                "vemo-inspect: cannot open missing.txt: No such file or directory\n",
                2},
        Failure{"MachineIsAFolder",
                {"--machine", "folder.nc", "example.nc"},
                "vemo-inspect: cannot read folder.nc: it is a folder\n",
                2},
        Failure{"MachineListsNoSetting",
                {"--machine", "example.nc", "example.nc"},
                "vemo-inspect: example.nc: lists none of the settings the job time takes ($1 $11 $32 $100 $101 $110 "
                "$111 $120 $121): not a listing of \"$$\"\n",
                2},
        Failure{"MachineWithABadValue",
                {"--machine", "bad.txt", "example.nc"},
                "vemo-inspect: bad.txt: line 2: $120 must be a number of mm/s^2 above 0, not \"0\"\n",
                2},
        Failure{"OffsetTestWithAProgram",
                {"--offset-test", "offset.nc", "example.nc"},
                "vemo-inspect: --offset-test writes a test program and reads none\n" + kUsage,
                2},
        Failure{
            "MissingProgram", {"missing.nc"}, "vemo-inspect: cannot open missing.nc: No such file or directory\n", 2},
        Failure{"ProgramIsAFolder", {"folder.nc"}, "vemo-inspect: cannot read folder.nc: it is a folder\n", 2},
        Failure{"Malformed", {"bad.nc"}, "vemo-inspect: bad.nc: line 5: unknown word \"Z5\"\n", 3},
        Failure{"Empty", {"empty.nc"}, "vemo-inspect: empty.nc: line 1: the program is empty\n", 3},
        Failure{"ImageFormatUnknown",
                {"example.nc", "notes.txt"},
                "vemo-inspect: cannot read the image notes.txt: format unknown\n",
                4},
        Failure{"ImageBroken",
                {"example.nc", "broken.png"},
                "vemo-inspect: cannot read the image broken.png: the image library cannot load it\n",
                4},
        Failure{"ImageMissing",
                {"example.nc", "missing.png"},
                "vemo-inspect: cannot read the image missing.png: the image library cannot load it\n",
                4}),
    [](const ::testing::TestParamInfo<Failure>& info) { return info.param.name; });

// A long line is quoted by its first 80 bytes and its length: a 60 kB
// line gives a message of one line, not of 60 kB.
TEST(InspectEndToEnd, LongBadLineIsQuotedShort) {
  ScratchDir dir;
  // 60000 bytes lie under the bound on a line's length, so the line is read whole and refused for
  // its word. A longer one would get the message of the next test instead.
  writeFile(dir / "long.nc", "G90\nG0 X0 Y0 F1\nM4\nM8\n" + std::string(60000, 'Z') + "\nM5\nM9\nM2\n");
  writeFile(dir / "long-text.nc", "G90\nG0 X0 Y0 F1\nM4\nM8\nG1 X1 S0\nX2 S" + std::string(60000, '\x01') + "\nQ\n");
  RunResult word = testing::runInspect(dir.path(), {"long.nc"});
  EXPECT_EQ(word.err,
            "vemo-inspect: long.nc: line 5: unknown word \"" + std::string(80, 'Z') + "\"... (60000 bytes)\n");
  EXPECT_EQ(word.status, 3);
  RunResult text = testing::runInspect(dir.path(), {"long-text.nc"});
  EXPECT_EQ(text.err, "vemo-inspect: long-text.nc: line 7: unknown word \"Q\"\n");
  EXPECT_EQ(text.status, 3);
}

// A line longer than any program of the converter holds is refused where
// it passes that length: a 2 GB file of NUL bytes without a line feed (a
// sparse file) is not held in memory, nor read to its end.
TEST(InspectEndToEnd, ALineWithoutEndIsRefusedAtItsBound) {
  ScratchDir dir;
  const std::string path = dir / "zeros.nc";
  writeFile(path, "");
  // Growing the empty file with truncate makes it 2 GB long without writing any data, so the test
  // costs neither the time nor the disk space of a real file of that size.
  ASSERT_EQ(::truncate(path.c_str(), 2000000000), 0);
  writeFile(dir / "long.nc", "G90\nG0 X0 Y0 F1\nM4\nM8\nG1 X1 S" + std::string(kLongestLine, '9') + "\nM5\nM9\nM2\n");
  const auto start = std::chrono::steady_clock::now();
  RunResult zeros = testing::runInspect(dir.path(), {"zeros.nc"});
  // The limits on time and memory are what show an early stop: the message alone would be the same
  // if all 2 GB had been read first.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
  EXPECT_EQ(zeros.err,
            "vemo-inspect: zeros.nc: line 1: line longer than 65600 bytes, which no program of the "
            "converter writes\n");
  EXPECT_EQ(zeros.status, 3);
  EXPECT_LT(zeros.peakMemoryKb, 300 * 1024);  // a sanitized build's shadow memory included
  RunResult longLine = testing::runInspect(dir.path(), {"long.nc"});
  EXPECT_EQ(longLine.err,
            "vemo-inspect: long.nc: line 5: line longer than 65600 bytes, which no program of the "
            "converter writes\n");
  EXPECT_EQ(longLine.status, 3);
}

// A coordinate past any machine's reach stops the reading before the job
// time or a frame is worked out from it.
TEST(InspectEndToEnd, CoordinatesBeyondAnyMachineAreRefused) {
  ScratchDir dir;
  writeFile(dir / "far.nc",
            "G90\nG0 X0 Y0 F2400\nM4\nM8\nG1 X99999999999999999999999999999 S0\nX1 S800\n"
            "G0 X0 Y0.1\nM5\nM9\nM2\n");
  // Run once for the summary and once with --frame, as both work with the coordinates. The first
  // vector is written out because the type of the list is deduced from it.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"far.nc"}, {"--frame", "far.nc"}}) {
    RunResult r = testing::runInspect(dir.path(), args);
    EXPECT_EQ(r.err,
              "vemo-inspect: far.nc: line 5: coordinate beyond the reach of any machine (1000000 mm): "
              "\"X99999999999999999999999999999\"\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 3);
  }
  // The refusal must come before any output is created, so the --frame run may not leave a file
  // behind.
  EXPECT_FALSE(testing::fileExists(dir / "far.frame.nc"));
}

// Memory running out ends with a message and a status of the table: a
// program of 3000 power texts of 60 kB each, all different, read in 160
// MB of address space.
TEST(InspectEndToEnd, OutOfMemoryEndsWithItsStatus) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "an address-space limit cannot be combined with AddressSanitizer";
#else
  ScratchDir dir;
  std::string program = "G90\nG0 X0 Y0 F1\nM4\nM8\n";
  std::string power(60000, '9');
  // snprintf writes four digits at positions 1 to 4 and its closing zero byte at position 5, which
  // the next line turns back into a '9'. For i = 7 the text starts with 90007. No two of the 3000
  // texts are alike, so keeping one copy of equal texts cannot save memory.
  for (int i = 0; i < 3000; ++i) {
    std::snprintf(power.data() + 1, 5, "%04d", i);
    power[5] = '9';
    program += "G1 X1 S0\nX2 S" + power + "\nX3 S0\nG0 X0 Y0.1\n";
  }
  writeFile(dir / "huge.nc", program + "M5\nM9\nM2\n");
  // The power texts alone come to 3000 * 60000 = 180 million bytes, while the limit is 160 * 2^20,
  // about 168 million, for the whole address space. Fewer or shorter texts could fit, and the run
  // would no longer end for lack of memory.
  RunResult r = testing::runInspect(dir.path(), {"huge.nc"}, [] {
    rlimit limit{160u << 20, 160u << 20};
    ::setrlimit(RLIMIT_AS, &limit);
  });
  // A read that takes over a second (a loaded machine) reports its
  // progress first.
  EXPECT_EQ(std::regex_replace(r.err, std::regex("Reading huge\\.nc: [0-9]+%\n"), ""), "vemo-inspect: out of memory\n");
  EXPECT_EQ(r.status, 6);
#endif
}

// With an artwork the settings are required: a missing Vemo.cfg, only a remark in
// WithoutTheArtwork, ends here with status 4. A DPI of 0 gives no pixel pitch and is refused with
// the same status but its own message.
TEST(InspectEndToEnd, TheCheckNeedsUsableSettings) {
  ScratchDir dir;
  convertWorkedExample(dir);
  std::filesystem::remove(dir / "Vemo.cfg");
  RunResult r = testing::runInspect(dir.path(), {"example.nc", "example.png"});
  EXPECT_EQ(r.err, "vemo-inspect: cannot read Vemo.cfg in the working folder, needed for the check\n");
  EXPECT_EQ(r.status, 4);
  writeFile(dir / "Vemo.cfg", settings("0", "1", "0.1", 0));
  r = testing::runInspect(dir.path(), {"example.nc", "example.png"});
  EXPECT_EQ(r.err, "vemo-inspect: Vemo.cfg: the DPI is not usable\n");
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.out, "");
}

TEST(InspectEndToEnd, PicturesThatCannotBeWritten) {
  ScratchDir dir;
  convertWorkedExample(dir);
  // A folder under the preview's name makes the writing fail whatever the user's rights are. The
  // summary and the Settings line are already out by then, but the Preview line is not, since it
  // reports a picture that was written.
  std::filesystem::create_directory(dir / "example.preview.png");
  RunResult r = testing::runInspect(dir.path(), {"example.nc"});
  EXPECT_EQ(r.out,
            kWorkedExampleSummary + "Settings            Vemo.cfg of the working folder, which fits the program\n");
  EXPECT_EQ(r.err, "vemo-inspect: cannot write example.preview.png\n");
  EXPECT_EQ(r.status, 5);

  // The difference picture would take the place of the artwork itself.
  std::filesystem::remove(dir / "example.preview.png");
  // The name of the difference picture comes from the program: example.nc gives example.diff.png.
  // Renaming the artwork to that name makes input and output collide. Its bytes are read before
  // the run, so the last assertion can tell whether they were touched.
  std::filesystem::rename(dir / "example.png", dir / "example.diff.png");
  std::string artwork = readFile(dir / "example.diff.png");
  r = testing::runInspect(dir.path(), {"example.nc", "example.diff.png"});
  EXPECT_EQ(r.err, "vemo-inspect: will not write example.diff.png over its own program or image\n");
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(readFile(dir / "example.diff.png"), artwork);
}

TEST(InspectEndToEnd, HelpAndVersion) {
  ScratchDir dir;
  RunResult help = testing::runInspect(dir.path(), {"--help"});
  // The help is the same text that follows a usage error, but it goes to the standard output with
  // status 0, because here it was asked for.
  EXPECT_EQ(help.out, kUsage);
  EXPECT_EQ(help.status, 0);
  RunResult version = testing::runInspect(dir.path(), {"--version"});
  EXPECT_EQ(version.out, "vemo-inspect " VEMO_VERSION "\n");
  EXPECT_EQ(version.status, 0);
}

// The test program of the reverse offset, with the texts and the pitch of
// Vemo.cfg; it is a program vemo-inspect reads like the converter's own.
// (Grbl 1.1 accepts every line of it, and takes 188.7 s.)
TEST(InspectEndToEnd, OffsetTest) {
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", settings("254", "1", "0.1", 0));
  RunResult r = testing::runInspect(dir.path(), {"--offset-test", "offset.nc"});
  // From -0.10 to 0.40 mm in steps of 0.02 mm there are 25 steps and so 26 bars. Every fifth step
  // is 0.10 mm, which makes the 1st, 6th, 11th, 16th, 21st and 26th bars the long ones. The 188.7
  // s of the firmware round to 3 min 09 s.
  EXPECT_EQ(r.out,
            "Offset test         offset.nc, 61 x 4.9 mm, laser mode \"M4\", power \"S1000\", speed \"F1200\"\n"
            "Bars                26, the reverse offset -0.10 mm at the left, 0.02 mm more each bar\n"
            "Long bars           -0.10, 0.00, 0.10, 0.20, 0.30 and 0.40 mm: the 1st, 6th, 11th, 16th, 21st and 26th "
            "from the left\n"
            "Machine             assumed (no --machine): rapid 6000 mm/min, acceleration 500 mm/s^2\n"
            "                    junction deviation 0.01 mm, 80 steps/mm, laser mode, idle lock 25 ms\n"
            "Job time            3 min 09 s (feed 1200 mm/min, as Grbl 1.1 plans it)\n"
            "Reading             the bar whose edges run straight up, its blocks in line: its offset goes in\n"
            "                    VemoOptions.cfg as \"reverse offset = <offset>\" (for this feed)\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // The file must hold exactly what offsetTest returns for the settings of the worked example, so
  // the settings written above and workedExampleSettings have to stay in step.
  EXPECT_EQ(readFile(dir / "offset.nc"), offsetTest(testing::workedExampleSettings()).program);
  RunResult read = testing::runInspect(dir.path(), {"offset.nc"});
  EXPECT_NE(read.out.find("Rows swept          50 (20 right to left)\n"), std::string::npos) << read.out;
  EXPECT_EQ(read.out.find("Warning"), std::string::npos) << read.out;
  EXPECT_EQ(read.status, 0);

  struct Failure {
    std::string path;
    bool settings;
    std::string err;
    int status;
  };
  // The first case has no Vemo.cfg to take the texts from. The second names Vemo.cfg itself as the
  // output, which would destroy the settings just read. The third names a folder that does not
  // exist, and it is not created.
  for (const Failure& f :
       {Failure{"offset.nc", false,
                "vemo-inspect: cannot read Vemo.cfg in the working folder, needed for the offset test\n", 4},
        Failure{"Vemo.cfg", true, "vemo-inspect: will not write Vemo.cfg over Vemo.cfg\n", 5},
        Failure{"missing/offset.nc", true, "vemo-inspect: cannot write missing/offset.nc\n", 5}}) {
    // A fresh folder for each case, so that the case without settings cannot find a Vemo.cfg left
    // by another.
    ScratchDir other;
    if (f.settings) writeFile(other / "Vemo.cfg", settings("254", "1", "0.1", 0));
    RunResult failed = testing::runInspect(other.path(), {"--offset-test", f.path});
    EXPECT_EQ(failed.err, f.err);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.status, f.status);
  }
}

// The README shows what the command prints and draws for the example board.
TEST(InspectEndToEnd, TheReadmeShowsTheExampleBoard) {
  ScratchDir dir;
  for (const char* name : {"Vemo.cfg", "board.png"})
    std::filesystem::copy_file(std::string(VEMO_SOURCE_DIR) + "/examples/" + name, dir / name);
  ASSERT_EQ(vemo::testing::runVemo(dir.path(), {"board.png"}).status, 0);
  RunResult r = testing::runInspect(dir.path(), {"board.nc", "board.png"});
  EXPECT_EQ(r.status, 0) << r.out;
  // The whole output must stand in the README as one code block, fences included. A change to any
  // line that vemo-inspect prints for this board therefore needs the README changed with it.
  EXPECT_NE(readFile(std::string(VEMO_SOURCE_DIR) + "/README.md").find("```\n" + r.out + "```\n"), std::string::npos)
      << r.out;
  // Compares colours and not file bytes, since the same picture can be stored as different PNG
  // data. Converting to 24 bits first makes palettes and bit depths comparable. A picture that
  // cannot be loaded gives an empty list, but the test has already failed by then.
  auto pixels = [](const std::string& path) {
    FIBITMAP* loaded = FreeImage_Load(FIF_PNG, path.c_str(), 0);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
    // compile in a lambda that returns one. The lines below therefore have to cope with a null
    // picture themselves.
    EXPECT_NE(loaded, nullptr) << path;
    // The conversion makes a new bitmap and leaves the loaded one to the caller, so both have to
    // be unloaded.
    FIBITMAP* picture = loaded ? FreeImage_ConvertTo24Bits(loaded) : nullptr;
    if (loaded) FreeImage_Unload(loaded);
    std::vector<std::uint32_t> colours;
    for (unsigned y = 0; picture && y < FreeImage_GetHeight(picture); ++y) {
      for (unsigned x = 0; x < FreeImage_GetWidth(picture); ++x) {
        RGBQUAD c;
        FreeImage_GetPixelColor(picture, x, y, &c);
        colours.push_back(c.rgbRed << 16 | c.rgbGreen << 8 | c.rgbBlue);
      }
    }
    if (picture) FreeImage_Unload(picture);
    return colours;
  };
  EXPECT_EQ(pixels(dir / "board.preview.png"), pixels(std::string(VEMO_SOURCE_DIR) + "/docs/board-preview.png"));
}

// Real boards, where the folder of board images (VEMO_BOARD_IMAGES) is at
// hand: the check passes, and the job time lies within 0.5 % of what Grbl
// 1.1 itself, built as a host program, took over the same program on the
// assumed machine (overscan 3 mm, X compensation 0.08, M4, S800, F2400).
TEST(InspectEndToEnd, BenchmarkBoards) {
  const std::string bench = std::string(VEMO_BOARD_IMAGES) + "/";
  struct Board {
    const char* name;
    const char* dpi;
    int yCompensation;
    double firmwareSeconds;
  };
  bool any = false;
  for (Board b :
       {Board{"ekf2_l1_600_invpal.png", "600", 1, 24093.295}, Board{"protel_top_600_grey.png", "600", 2, 16944.357},
        Board{"kicad_video_1200_bw.png", "1200", 0, 55639.610}}) {
    // Each picture is optional by itself: those at hand are tested, and the test counts as skipped
    // only when none is found.
    if (!vemo::testing::fileExists(bench + b.name)) continue;
    any = true;
    ScratchDir dir;
    // The first field names the folder of the pictures. They are not copied to the scratch folder,
    // so both programs are given a bare file name and depend on this setting to find it.
    writeFile(dir / "Vemo.cfg", vemo::testing::settingsText({bench, "", b.dpi, "3", "0.08",
                                                             std::to_string(b.yCompensation), "M4", "S800", "F2400"}));
    ASSERT_EQ(vemo::testing::runVemo(dir.path(), {b.name}).status, 0);
    // Drops the four characters of ".png", so each name in the table has to end in a suffix of
    // that length.
    std::string program = std::string(b.name).substr(0, std::string(b.name).size() - 4) + ".nc";
    RunResult r = testing::runInspect(dir.path(), {program, b.name});
    EXPECT_NE(r.out.find("Burned, should not  0\nNot burned, should  0\n"), std::string::npos) << b.name << r.out;
    // The tolerance grows with the job: 0.5 % of 24093.295 s is about 120 s, and of 16944.357 s
    // about 85 s.
    EXPECT_NEAR(testing::jobTimeSeconds(r.out), b.firmwareSeconds, 0.005 * b.firmwareSeconds) << b.name << r.out;
    EXPECT_EQ(r.status, 0) << b.name;
  }
  if (!any) GTEST_SKIP() << "no benchmark pictures in " << bench;
}

}  // namespace
}  // namespace vemo::inspect
