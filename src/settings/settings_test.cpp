/*
 * Tests the settings reader end to end and its two number conversions alone. Many cases write a
 * file's bytes to a scratch folder, read it back through settingsOf and compare the whole record
 * as one text made by describe. The rest call readSettings for line numbers and failure kinds, or
 * put folders, a FIFO and device links at the path.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <limits>

#include "support/process.h"

namespace vemo {
namespace {

using testing::ScratchDir;
using testing::writeFile;

// The settings of a file holding `bytes`.
std::optional<Settings> settingsOf(const std::string& bytes) {
  // Uses a real file, so the open, the file type check and the bound all take part. Callers must
  // test the result before reading it: a refused file gives nothing.
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", bytes);
  return readSettingsFile((dir / "Vemo.cfg").c_str());
}

// All nine fields as one text, so that a whole record compares at once.
std::string describe(const Settings& s) {
  return "[" + s.sourceFolder + "][" + s.destinationFolder + "][" + std::to_string(s.dpi) + "][" +
         std::to_string(s.overscanMm) + "][" + std::to_string(s.xCompensationMm) + "][" +
         std::to_string(int{s.yCompensationLines}) + "][" + s.laserModeCommand + "][" + s.powerCommand + "][" +
         s.speedCommand + "]";
}

const std::string kExample =
    "' converter settings: nine values in fixed order\n"
    "' 1 image folder (with its trailing separator)\nart/\n"
    "' 2 output folder\nnc/\n"
    "' 3 resolution, pixels per inch\n600\n"
    "' 4 overscan, mm\n5\n"
    "' 5 X compensation, mm\n0.1\n"
    "' 6 Y compensation, rows (0, 1 or 2)\n1\n"
    "' 7 laser mode\nM4\n"
    "' 8 power command\nS1000\n"
    "' 9 speed command\nF3000\n";

std::string withCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

TEST(SettingsFile, ExampleGivesItsNineValuesWithLfOrCrLf) {
  const std::string expected = "[art/][nc/][600.000000][5.000000][0.100000][1][M4][S1000][F3000]";
  auto lf = settingsOf(kExample);
  auto crlf = settingsOf(withCrLf(kExample));
  ASSERT_TRUE(lf && crlf);
  EXPECT_EQ(describe(*lf), expected);
  EXPECT_EQ(describe(*crlf), expected);
  // Compares the float itself, as the six decimals in the text above could not tell it from a
  // neighbouring one.
  EXPECT_EQ(lf->xCompensationMm, 0.1f);
}

struct FileCase {
  const char* name;
  std::string bytes;
  std::string expected;
};

// Test names say enough; no byte dumps of the case in the listings.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class SettingsFileCases : public ::testing::TestWithParam<FileCase> {};

// A short or even empty file is no failure: missing lines read as empty text and 0, so each case
// here must give settings.
TEST_P(SettingsFileCases, ReadsExactly) {
  auto settings = settingsOf(GetParam().bytes);
  ASSERT_TRUE(settings);
  EXPECT_EQ(describe(*settings), GetParam().expected);
}

const std::string kZero = "[0.000000]";

// Expected texts follow from position alone. In the shifting case the empty second line becomes
// the destination folder, so "b/" is read as the resolution and gives 0, 600 becomes the overscan,
// 5 the X compensation, and 0.1 rounds to 0 rows; "F2" is a tenth line and never read. In the last
// case 2.5 rows round half to even, to 2.
INSTANTIATE_TEST_SUITE_P(
    Lines, SettingsFileCases,
    ::testing::Values(
        FileCase{"Empty", "", "[][]" + kZero + kZero + kZero + "[0][][][]"},
        FileCase{"CommentsOnly", "' a\n'\n' b\n", "[][]" + kZero + kZero + kZero + "[0][][][]"},
        FileCase{"EmptyLineIsAValueAndShiftsTheRest", "a/\n\nb/\n600\n5\n0.1\n1\nM4\nS1\nF2\n",
                 "[a/][][0.000000][600.000000][5.000000][0][1][M4][S1]"},
        FileCase{"SpaceBeforeApostropheIsAValue", " ' not a comment\nb/\n600\n",
                 "[ ' not a comment][b/][600.000000]" + kZero + kZero + "[0][][][]"},
        FileCase{"NoTrimmingAndNoTrailingComments", "\t a \n\n600 ' dpi\n\n\n\nM4  \nS1000 ' full power\n F1 \n",
                 "[\t a ][][600.000000]" + kZero + kZero + "[0][M4  ][S1000 ' full power][ F1 ]"},
        FileCase{"ByteOrderMarkIsPartOfTheFirstLine", "\xEF\xBB\xBF' comment\na/\nb/\n600\n",
                 "[\xEF\xBB\xBF' comment][a/][0.000000][600.000000]" + kZero + "[0][][][]"},
        FileCase{"ShortFile", "a/\nb/\n300\n", "[a/][b/][300.000000]" + kZero + kZero + "[0][][][]"},
        FileCase{"MoreThanNineValuesIgnored", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n",
                 "[1][2][3.000000][4.000000][5.000000][6][7][8][9]"},
        FileCase{"LastLineWithoutLineEnd", "\n\n\n\n\n\n\n\nF3000", "[][]" + kZero + kZero + kZero + "[0][][][F3000]"},
        FileCase{"LastByteCrIsDropped", "\n\n\n\n\n\n\n\nF3000\r", "[][]" + kZero + kZero + kZero + "[0][][][F3000]"},
        FileCase{"OtherCrStays", "a\rb\r\r\n\r\n", "[a\rb\r][]" + kZero + kZero + kZero + "[0][][][]"},
        FileCase{"NumbersAndJunk", "\n\n600dpi\n-2.5mm\nabc\n2.5\n", "[][][600.000000][-2.500000][0.000000][2][][][]"}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

// Lines are read whole up to the file's bound; the nine value lines must end
// within it, and what follows them is never read.
TEST(SettingsFile, LongLinesWithinTheBound) {
  const std::string nineValues = "a/\nb/\n600\n3\n0.08\n1\nM4\nS800\nF2400\n";
  // The nine lines take 33 bytes, so the filler is 65503 bytes and the two together fill the bound
  // of 65536 exactly. The filler has no line feed and so lengthens the first value, which ends in
  // "a/".
  const std::string longFolder(kMostSettingsFileBytes - nineValues.size(), 'a');
  auto settings = settingsOf(longFolder + nineValues);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->sourceFolder, longFolder + "a/");
  EXPECT_EQ(settings->speedCommand, "F2400");
  // Without the last line feed, the ninth value ends at the file's end.
  settings = settingsOf(longFolder + "x" + nineValues.substr(0, nineValues.size() - 1));
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->speedCommand, "F2400");
  // Whatever follows the ninth value line is not read, however long.
  settings = settingsOf(nineValues + std::string(1 << 20, 'z'));
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->speedCommand, "F2400");
  // A ninth value line that runs past the bound, or a first one of a
  // megabyte, makes the file unreadable.
  EXPECT_FALSE(settingsOf(longFolder + "x" + nineValues));
  EXPECT_FALSE(settingsOf(std::string(1 << 20, 'a') + "/\n"));
}

// Where each value stood, for messages that point at it: comment lines
// counted, a value past the end of the file on no line.
TEST(SettingsFile, KnowsTheLineOfEachValue) {
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", "' settings\nart/\n\n' resolution\n600 dpi\r\n3\n0,08");
  const SettingsReading reading = readSettings((dir / "Vemo.cfg").c_str());
  ASSERT_TRUE(reading.file);
  const SettingsFile& file = *reading.file;
  const std::uint32_t lines[kSettingValueCount] = {2, 3, 5, 6, 7, 0, 0, 0, 0};
  const char* texts[kSettingValueCount] = {"art/", "", "600 dpi", "3", "0,08", "", "", "", ""};
  for (int i = 0; i < kSettingValueCount; ++i) {
    EXPECT_EQ(file.lineNumbers[i], lines[i]) << i;
    // The text is kept as it stood, unit and comma included; only the CR after "600 dpi" is gone.
    EXPECT_EQ(file.texts[i], texts[i]) << i;
  }
  EXPECT_EQ(file.settings.dpi, 600);
  EXPECT_EQ(file.lineOf(SettingValue::kXCompensation), 7u);
}

// Why a file could not be read, for the message that says so.
TEST(SettingsFile, SaysWhyItCannotBeRead) {
  ScratchDir dir;
  const std::string path = dir / "Vemo.cfg";
  const auto problem = [&path] { return readSettings(path.c_str()).problem; };
  EXPECT_EQ(problem().kind, FileProblem::kSystem);
  EXPECT_EQ(problem().error, ENOENT);
  std::filesystem::create_directory(path);
  EXPECT_EQ(problem().kind, FileProblem::kSystem);
  // Opening a folder for reading succeeds; EISDIR comes from the file type check, before any line
  // is read.
  EXPECT_EQ(problem().error, EISDIR);
  std::filesystem::remove(path);
  std::filesystem::create_symlink("/dev/zero", path);
  // The open follows the link, so it is the device that gets checked, and no byte of it is read.
  EXPECT_EQ(problem().kind, FileProblem::kNotRegular);
  std::filesystem::remove(path);
  // A single byte past the bound, with no line feed before it, leaves the first value line
  // unfinished.
  writeFile(path, std::string(kMostSettingsFileBytes + 1, 'a'));
  EXPECT_EQ(problem().kind, FileProblem::kTooLong);
  writeFile(path, "600\n");
  EXPECT_EQ(problem().kind, FileProblem::kNone);
}

TEST(SettingsFile, OnlyRegularFilesAreRead) {
  ScratchDir dir;
  const std::string path = dir / "Vemo.cfg";
  EXPECT_FALSE(readSettingsFile(path.c_str())) << "missing";
  std::filesystem::create_directory(path);
  EXPECT_FALSE(readSettingsFile(path.c_str())) << "a folder";
  std::filesystem::remove(path);
  // If opening the FIFO waited, this test would hang, not fail.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_FALSE(readSettingsFile(path.c_str())) << "a FIFO without a writer, which would wait for ever";
  std::filesystem::remove(path);
  std::filesystem::create_symlink("/dev/zero", path);
  EXPECT_FALSE(readSettingsFile(path.c_str())) << "a device that never ends";
}

TEST(SettingsConversion, CompensationLines) {
  const double inf = std::numeric_limits<double>::infinity();
  // Out of range and NaN give 0, but so can a value in range: -2147483648 is kept and its low byte
  // is 0. 127.5 rounds to the even 128, byte 0x80, so -128; 2147483647.4 rounds back into range
  // and its low byte 0xFF gives -1.
  const struct {
    double value;
    int expected;
  } cases[] = {{0, 0},
               {0.5, 0},
               {1.5, 2},
               {2.5, 2},
               {-1.5, -2},
               {0.49, 0},
               {255, -1},
               {256, 0},
               {258, 2},
               {130, -126},
               {-1, -1},
               {-128, -128},
               {1e10, 0},
               {inf, 0},
               {-inf, 0},
               {NAN, 0},
               {2147483647.0, -1},
               {2147483647.4, -1},
               {-2147483648.0, 0},
               {2147483648.0, 0},
               {-2147483649.0, 0},
               {127.5, -128}};
  // Widened to int, since gtest would print an int8_t as a character.
  for (const auto& c : cases) EXPECT_EQ(int{toCompensationLines(c.value)}, c.expected) << c.value;
}

TEST(SettingsConversion, FloatsRoundToNearest) {
  EXPECT_EQ(toSettingFloat(0.1), 0.1f);
  EXPECT_EQ(toSettingFloat(1e40), std::numeric_limits<float>::infinity());
  // Halfway between 1 and the next float: ties go to the even one, 1.
  EXPECT_EQ(toSettingFloat(1.0 + std::ldexp(1.0, -24)), 1.0f);
  // 2^-40 lifts the value just past the halfway point, so it rounds up to the next float, 1 +
  // 2^-23; a double holds the sum exactly.
  EXPECT_EQ(toSettingFloat(1.0 + std::ldexp(1.0, -24) + std::ldexp(1.0, -40)), std::nextafter(1.0f, 2.0f));
}

}  // namespace
}  // namespace vemo
