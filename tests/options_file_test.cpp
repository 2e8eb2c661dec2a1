// VemoOptions.cfg through the whole converter: its report on the console,
// the program it asks for, and the stops for a file that cannot be used.
// Without the file every run is as it always was (every other test).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <set>

#include "picture/image_reader.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "support/images.h"
#include "support/process.h"
#include "support/rasters.h"
#include "support/scan_reference.h"
#include "support/transcript.h"

namespace vemo::testing {
namespace {

// The expected consoles are put together from fragments in the order the program prints them:
// banner, files read, settings report, options report, image sizes, closing lines. Most tests
// compare the whole output exactly, so a line added to or moved in the converter's report must
// change here too.
const std::string kBanner = consoleLines({"PCB raster to G-code converter", ""});

// The console of a plain run up to the settings report, with the line of
// the options file.
std::string upToTheReport() {
  return kBanner + consoleLines({"Reading parameters file Vemo.cfg", "Reading options file VemoOptions.cfg"});
}

// The report for plainSettings(). At 254 DPI a pixel is 25.4 / 254 = 0.1 mm, which the image sizes
// expected below rest on.
std::string plainReport() {
  return consoleLines({"Source file is board.png", "Destination file is board.nc", "DPI= 254", "Overscan= 1mm",
                       "X compensation =  0mm", "Y compensation =  0 line", "Laser mode is M4", "Power command is S1",
                       "Speed command is F1"});
}

// Ten columns by three rows. The zeros between the ones span four pixels (0.4 mm) in the first row
// and two (0.2 mm) in the second, and the last row has no ones at all.
const std::vector<std::string> kBoard = {"0110000110", "1111001111", "0000000000"};

TEST(OptionsFile, ListsTheOptionsAndWritesWhatTheyAsk) {
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", settingsText(plainSettings()));
  ASSERT_TRUE(saveGrey(dir / "board.png", FIF_PNG, greyOf(kBoard)));
  // The mixed case is deliberate: "Sweep" and "Trimmed" must be accepted and still be reported as
  // "Sweep is trimmed". The first line is only a comment.
  const std::string text =
      "' every key\nSweep = Trimmed\ndirection = both\nreverse offset = 0.05\nskip blank = 0.5\n"
      "mirror = x\nnegative = no\npasses = 2\n";
  writeFile(dir / "VemoOptions.cfg", text);
  RunResult run = runVemo(dir.path(), {"board.png"});
  // The sizes follow from the 0.1 mm pixel: 10 * 3 pixels are 1 * 0.3 mm, and the 1 mm overscan on
  // both sides widens that to 3 * 0.3 mm.
  EXPECT_EQ(run.out, upToTheReport() + plainReport() +
                         consoleLines({"Sweep is trimmed", "Direction is both", "Reverse offset= 0.05mm",
                                       "Skip blank= 0.5mm", "Mirror is x", "Negative is no", "Passes= 2"}) +
                         imageSizes("10 * 3", " 1 * 0.3", " 3 * 0.3") +
                         consoleLines({"Image loaded successfully", "Converting to G-code", "Conversion done!", "",
                                       "Press any key to exit"}));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  // The reference gets its options from the same text that was written to the file, so changing
  // that text changes both sides of the comparison together.
  EXPECT_EQ(readFile(dir / "board.nc"),
            referenceProgram(rasterOf(kBoard), plainSettingsRecord(), parseOptions(text).options));
}

// Only the options the file sets are listed; a file with none lists none
// and writes the program as it always was.
TEST(OptionsFile, EmptyFileChangesNothingButItsLine) {
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", settingsText(plainSettings()));
  ASSERT_TRUE(saveGrey(dir / "board.png", FIF_PNG, greyOf(kBoard)));
  // This run has to come before the options file exists, and its program has to be read before the
  // second run writes the same board.nc.
  RunResult without = runVemo(dir.path(), {"board.png"});
  const std::string program = readFile(dir / "board.nc");
  writeFile(dir / "VemoOptions.cfg", "' nothing yet\n\n");
  RunResult with = runVemo(dir.path(), {"board.png"});
  const std::string reading = "Reading parameters file Vemo.cfg\r\n";
  std::string expected = without.out;
  // The first run's console is the expectation, with one line inserted just past the CR LF of the
  // parameters line. Any other difference between the runs fails the test.
  expected.insert(expected.find(reading) + reading.size(), "Reading options file VemoOptions.cfg\r\n");
  EXPECT_EQ(with.out, expected);
  EXPECT_EQ(readFile(dir / "board.nc"), program);
}

TEST(OptionsFile, OptionsThatCannotBeUsedStopTheRun) {
  const struct {
    const char* name;
    std::string text;
    std::string message;
    std::string err;
  } cases[] = {
      {"UnknownKey", "sweep = trimmed\nspeed = 5\n", "Unknown option \"speed\" in VemoOptions.cfg!",
       "VemoOptions.cfg line 2: unknown key \"speed\""},
      {"BadValue", "Sweep = fast\n", "Invalid \"Sweep\" in VemoOptions.cfg!",
       "VemoOptions.cfg line 1: \"Sweep\" must be full or trimmed, not \"fast\""},
      {"NoValue", "passes\n", "Invalid \"passes\" in VemoOptions.cfg!",
       "VemoOptions.cfg line 1: \"passes\" needs a value after \"=\": a whole number from 1 to 100"},
      {"RepeatedKey", "mirror = x\nMIRROR = y\n", "Option \"MIRROR\" given twice in VemoOptions.cfg!",
       "VemoOptions.cfg line 2: \"MIRROR\" given twice (first on line 1)"},
      {"NumberOutOfRange", "' lag\n\nreverse offset = 250\n", "Invalid \"reverse offset\" in VemoOptions.cfg!",
       "VemoOptions.cfg line 3: \"reverse offset\" must be a number of mm from -100 to 100, not \"250\""},
      {"PassesNotWhole", "passes = 2.5 ' twice and a half\n", "Invalid \"passes\" in VemoOptions.cfg!",
       "VemoOptions.cfg line 1: \"passes\" must be a whole number from 1 to 100, not \"2.5\""},
      {"Folder", "", "Could not read VemoOptions.cfg!", "VemoOptions.cfg: Is a directory"},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so that a board.nc found at the end could only come from this
    // run.
    ScratchDir dir;
    writeFile(dir / "Vemo.cfg", settingsText(plainSettings()));
    ASSERT_TRUE(saveGrey(dir / "board.png", FIF_PNG, greyOf(kBoard)));
    // This case is picked out by its name: renamed only in the table, it would write an empty
    // options file instead of making a folder.
    if (std::string(c.name) == "Folder")
      std::filesystem::create_directory(dir / "VemoOptions.cfg");
    else
      writeFile(dir / "VemoOptions.cfg", c.text);
    RunResult run = runVemo(dir.path(), {"board.png"});
    // The settings and the picture are usable, so only the options file can stop the run, and it
    // does so before the settings report is printed.
    EXPECT_EQ(run.out, upToTheReport() + consoleLines({c.message})) << c.name;
    EXPECT_EQ(run.err, "vemo: " + c.err + "\n") << c.name;
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_FALSE(fileExists(dir / "board.nc")) << c.name;
  }
}

// Files that would hang the run or take its memory, and a key too long to
// show whole: the run stops at once with its message, the key shown short.
TEST(OptionsFile, FilesThatNeverEndAndEndlessKeysStopTheRun) {
  // Only the first 60000 bytes go into the file. With " = 1" and the newline that makes 60005,
  // under the 65536-byte bound, so the file is refused for its unknown key and not for its length.
  // The messages show the first 80 bytes and the full count.
  const std::string longKey(2000000, 'k');
  const struct {
    const char* name;
    // Puts the unusable file at the given path. Opening a FIFO to read normally waits for a
    // writer, and /dev/zero never reaches an end. The file past the bound holds only newlines and
    // one valid option, so nothing but its length can be refused.
    std::function<void(const std::string& path)> make;
    std::string message;
    std::string err;
  } cases[] = {
      {"FifoWithoutWriter", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); },
       "Could not read VemoOptions.cfg!", "VemoOptions.cfg: not a regular file"},
      {"LinkToDevZero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
       "Could not read VemoOptions.cfg!", "VemoOptions.cfg: not a regular file"},
      {"PastTheBound",
       [](const std::string& path) { writeFile(path, std::string(kMostSettingsFileBytes, '\n') + "passes = 2\n"); },
       "Could not read VemoOptions.cfg!", "VemoOptions.cfg: longer than 65536 bytes"},
      {"KeyOfTwoMillionBytes",
       [&longKey](const std::string& path) { writeFile(path, longKey.substr(0, 60000) + " = 1\n"); },
       "Unknown option \"" + longKey.substr(0, 80) + "\"... (60000 bytes) in VemoOptions.cfg!",
       "VemoOptions.cfg line 1: unknown key \"" + longKey.substr(0, 80) + "\"... (60000 bytes)"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    writeFile(dir / "Vemo.cfg", settingsText(plainSettings()));
    ASSERT_TRUE(saveGrey(dir / "board.png", FIF_PNG, greyOf(kBoard)));
    c.make(dir / "VemoOptions.cfg");
    // The 20 seconds bound a run that hangs; the 5 seconds below are the stricter demand on one
    // that ends.
    const TimedRun timed = runVemoWithin(dir.path(), {"board.png"}, std::chrono::seconds(20));
    EXPECT_LT(timed.seconds, 5.0) << c.name;
    EXPECT_EQ(timed.run.out, upToTheReport() + consoleLines({c.message})) << c.name;
    EXPECT_EQ(timed.run.err, "vemo: " + c.err + "\n") << c.name;
    EXPECT_EQ(timed.run.status, 1) << c.name;
    EXPECT_FALSE(fileExists(dir / "board.nc")) << c.name;
  }
}

// "-0" is zero, and the report says so.
TEST(OptionsFile, ZeroWithAMinusSignIsReportedAsZero) {
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", settingsText(plainSettings()));
  ASSERT_TRUE(saveGrey(dir / "board.png", FIF_PNG, greyOf(kBoard)));
  // The keys stand in another order than the report lists them: the report has its own order,
  // whatever the file's.
  writeFile(dir / "VemoOptions.cfg", "skip blank = -0\nreverse offset = -0\ndirection = both\n");
  RunResult run = runVemo(dir.path(), {"board.png"});
  EXPECT_EQ(run.status, 0);
  // The three lines must follow one another exactly, so "-0mm" in either place would not match.
  EXPECT_NE(run.out.find(consoleLines({"Direction is both", "Reverse offset= 0mm", "Skip blank= 0mm"})),
            std::string::npos)
      << run.out;
}

// The example with options in examples/options: the board of examples/
// with its options gives the committed program.
TEST(OptionsFile, ExampleGivesTheCommittedProgram) {
  const std::string examples = std::string(VEMO_SOURCE_DIR) + "/examples/";
  ScratchDir dir;
  // The layout of examples/ is kept: the run works in options/ while the picture lies one folder
  // up, where the copied Vemo.cfg has to lead, and the program lands in options/.
  std::filesystem::create_directory(dir / "options");
  std::filesystem::copy_file(examples + "board.png", dir / "board.png");
  std::filesystem::copy_file(examples + "options/Vemo.cfg", dir / "options/Vemo.cfg");
  std::filesystem::copy_file(examples + "options/VemoOptions.cfg", dir / "options/VemoOptions.cfg");
  RunResult run = runVemo(dir / "options", {"board.png"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find(consoleLines({"Sweep is trimmed", "Direction is both", "Reverse offset= 0mm",
                                       "Skip blank= 10mm", "Mirror is none", "Negative is no", "Passes= 1"})),
            std::string::npos)
      << run.out;
  const std::string program = readFile(dir / "options/board.nc");
  // Compared inside EXPECT_TRUE so that a failure prints the short note and not two whole
  // programs.
  EXPECT_TRUE(program == readFile(examples + "options/board.expected.nc")) << "differs from board.expected.nc";

  // And the committed program is what the plain reading of the rules gives.
  std::optional<Settings> settings = readSettingsFile((examples + "options/Vemo.cfg").c_str());
  std::optional<OptionsReading> options = readOptionsFile((examples + "options/VemoOptions.cfg").c_str());
  // Stops the test before an empty optional is dereferenced below; options->problem is looked at
  // only once options is known to hold a reading.
  ASSERT_TRUE(settings && options && !options->problem);
  RasterReading reading = readBinaryRaster(examples + "board.png");
  ASSERT_EQ(reading.outcome, RasterReading::kRead);
  // Compared with the converter's output, which was checked against the committed file above, so
  // converter, committed file and reference must all agree.
  EXPECT_TRUE(referenceProgram(reading.raster, *settings, options->options) == program)
      << "board.expected.nc differs from the per-pixel reference";
}

}  // namespace
}  // namespace vemo::testing
