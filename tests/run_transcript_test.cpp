// Whole runs of the built converter: console bytes, standard error, exit
// status and the files left behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "support/images.h"
#include "support/process.h"
#include "support/rasters.h"
#include "support/scan_reference.h"
#include "support/transcript.h"

namespace vemo::testing {
namespace {

// The start of the console output in every run here that is compared whole, even one stopped for
// want of an argument. consoleLines ends its lines with CR LF, as the literal "\r\n" in the
// out-of-memory test shows.
const std::string kBanner = consoleLines({"PCB raster to G-code converter", ""});
// Kept apart from the banner because it is printed only once a picture has been named; the test
// without an argument expects the banner and no reading line.
const std::string kReading = consoleLines({"Reading parameters file Vemo.cfg"});

// The settings of the run shown in the converter's documentation.
const std::vector<std::string> kTranscriptSettings = {"art/", "cnc/", "600", "3", "0.08", "1", "M4", "S800", "F2400"};
// What the run says for kTranscriptSettings. Paths are the folder setting put straight before the
// file name, so the slash has to be part of the setting. Numbers keep one place for a sign: 600 is
// shown as "DPI= 600", while -600 would be "DPI=-600".
const std::string kTranscriptReport = consoleLines({
    "Source file is art/top layer.png",
    "Destination file is cnc/top layer.nc",
    "DPI= 600",
    "Overscan= 3mm",
    "X compensation =  0.08mm",
    "Y compensation =  1 line",
    "Laser mode is M4",
    "Power command is S800",
    "Speed command is F2400",
});

// The outer vector holds the rows, so a pixel is rows[y][x]. Zero is an unlit pixel, and tests
// light pixels by writing higher values over it.
GreyRows blankRows(std::size_t width, std::size_t height) {
  return GreyRows(height, std::vector<std::uint8_t>(width, 0));
}

// The whole path of a successful run: settings, two folders, a picture name with a space, the
// console report and the program. The sizes follow from 25.4 / 600 mm a pixel: 1000 columns give
// 42.33 mm, 600 rows give 25.4 mm, and 3 mm of overscan on both sides makes 48.33 mm.
TEST(Run, DocumentedTranscriptEndToEnd) {
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", settingsText(kTranscriptSettings));
  std::filesystem::create_directory(dir / "art");
  std::filesystem::create_directory(dir / "cnc");
  GreyRows rows = blankRows(1000, 600);
  for (std::size_t x = 100; x < 400; ++x) rows[300][x] = rows[301][x] = 255;
  ASSERT_TRUE(saveGrey(dir / "art/top layer.png", FIF_PNG, rows));

  // The name is passed as two arguments on purpose: the converter joins them with a space and
  // finds "top layer.png", as an unquoted name on a command line needs.
  RunResult run = runVemo(dir.path(), {"top", "layer.png"});
  EXPECT_EQ(run.out,
            kBanner + kReading + kTranscriptReport +
                consoleLines({"Image is 1000 * 600 pixels", "Engraving area (without overscan) is 42.33 * 25.4 mm.",
                              "Total scan area (with overscan) is 48.33 * 25.4 mm.", "Image loaded successfully",
                              "Converting to G-code", "Conversion done!", "", "Press any key to exit"}));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);

  // The same two lit rows once more, as the text raster the reference scan takes, so the expected
  // program does not depend on how the picture was saved or loaded.
  std::vector<std::string> expected(600, std::string(1000, '0'));
  for (std::size_t x = 100; x < 400; ++x) expected[300][x] = expected[301][x] = '1';
  // Filled in by hand rather than read from Vemo.cfg, so a mistake in reading the file shows up as
  // a difference. These values must be kept in step with kTranscriptSettings.
  Settings settings;
  settings.dpi = 600;
  settings.overscanMm = 3;
  settings.xCompensationMm = 0.08f;
  settings.yCompensationLines = 1;
  settings.laserModeCommand = "M4";
  settings.powerCommand = "S800";
  settings.speedCommand = "F2400";
  const std::string program = readFile(dir / "cnc/top layer.nc");
  // The run checked below can be worked out by hand. Lit columns are 100 to 399, the pitch is
  // 0.042333 mm, and half the X compensation, 0.04 mm, comes off each end. Start: 3 + 100 *
  // 0.042333 + 0.04 = 7.273. End: 3 + 399 * 0.042333 - 0.04 = 19.851.
  EXPECT_EQ(program, referenceProgram(testing::rasterOf(expected), settings));
  // Y compensation 1 keeps the lower of the two lit rows only: one run.
  EXPECT_NE(program.find("X7.273 S0\nX19.851 S800\n"), std::string::npos);
}

// Only the image folder is made. The output is opened after the picture has been loaded, so the
// console gets as far as "Converting to G-code" and lacks "Conversion done!".
TEST(Run, MissingDestinationFolderAbortsWithError2) {
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", settingsText(kTranscriptSettings));
  std::filesystem::create_directory(dir / "art");
  ASSERT_TRUE(saveGrey(dir / "art/top layer.png", FIF_PNG, blankRows(8, 2)));

  RunResult run = runVemo(dir.path(), {"top", "layer.png"});
  EXPECT_EQ(run.out, kBanner + kReading + kTranscriptReport +
                         consoleLines({"Image is 8 * 2 pixels", "Engraving area (without overscan) is 0.34 * 0.08 mm.",
                                       "Total scan area (with overscan) is 6.34 * 0.08 mm.",
                                       "Image loaded successfully", "Converting to G-code"}));
  EXPECT_EQ(run.err,
            "vemo: cnc/top layer.nc: No such file or directory\n"
            "\nAborting due to runtime error 2 (file not found) at line 145 of Vemo()\n\n");
  // Runtime errors end with their own number as the exit status, here 2. The stops tested below
  // that print a "vemo:" line without an abort report end with 1.
  EXPECT_EQ(run.status, 2);
  // The converter must not make the missing folder itself.
  EXPECT_FALSE(fileExists(dir / "cnc"));
}

TEST(Run, NoArgumentStopsBeforeTheSettings) {
  ScratchDir dir;  // no Vemo.cfg: it must not be looked for
  // An empty argument counts as none at all; both cases must give the same bytes.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{""}}) {
    RunResult run = runVemo(dir.path(), args);
    // The reading line is absent here, which shows that the run ended before it turned to the
    // settings file.
    EXPECT_EQ(run.out, kBanner + consoleLines({"PCB filename missing!"}));
    EXPECT_EQ(run.err, "vemo: no picture named: vemo IMAGE converts IMAGE (vemo --help tells more)\n");
    EXPECT_EQ(run.status, 1);
  }
}

// Two ways for the file to be unreadable, one after the other in the same folder: first it is not
// there, then a directory has its name. The console says the same for both, and only standard
// error tells the reason.
TEST(Run, UnreadableSettingsFileStops) {
  ScratchDir dir;
  RunResult missing = runVemo(dir.path(), {"board.png"});
  EXPECT_EQ(missing.out, kBanner + kReading + consoleLines({"Could not read Vemo.cfg!"}));
  EXPECT_EQ(missing.err, "vemo: Vemo.cfg: No such file or directory\n");
  EXPECT_EQ(missing.status, 1);

  std::filesystem::create_directory(dir / "Vemo.cfg");
  RunResult folder = runVemo(dir.path(), {"board.png"});
  EXPECT_EQ(folder.out, missing.out);
  EXPECT_EQ(folder.err, "vemo: Vemo.cfg: Is a directory\n");
  EXPECT_EQ(folder.status, 1);
}

// A FIFO would hang the run, a device or nine values that never end take its
// memory: each stops at once as a file that cannot be read.
TEST(Run, SettingsFileThatNeverEndsStops) {
  // Each case puts its own kind of Vemo.cfg at the path it is given. The lambdas capture nothing,
  // so they convert to the plain function pointer. In the last case the first value alone has
  // 100000 bytes, past the bound of 65536, though the file itself does end.
  const struct {
    const char* name;
    void (*make)(const std::string& path);
    const char* err;
  } cases[] = {
      {"FifoWithoutWriter", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); },
       "vemo: Vemo.cfg: not a regular file\n"},
      {"LinkToDevZero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
       "vemo: Vemo.cfg: not a regular file\n"},
      {"NineValuesPastTheBound", [](const std::string& path) { writeFile(path, std::string(100000, 'a') + "\n600\n"); },
       "vemo: Vemo.cfg: its nine values do not end within its first 65536 bytes\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    c.make(dir / "Vemo.cfg");
    // The time allowed, 20 seconds, is wider than the 5 seconds demanded below, so a run that ends
    // late but does end is still failed by its measured time.
    const TimedRun timed = runVemoWithin(dir.path(), {"board.png"}, std::chrono::seconds(20));
    EXPECT_LT(timed.seconds, 5.0) << c.name;
    EXPECT_EQ(timed.run.out, kBanner + kReading + consoleLines({"Could not read Vemo.cfg!"})) << c.name;
    EXPECT_EQ(timed.run.err, c.err) << c.name;
    EXPECT_EQ(timed.run.status, 1) << c.name;
  }
}

// Settings that would put infinite or not-a-number coordinates into the
// program stop the run after the settings report; nothing is written.
TEST(Run, UnusableSettingsStopBeforeTheImage) {
  // The shown texts include the sign place, hence " 0" but "-600". They are the values as read, in
  // single precision: an empty text shows as 0, 1e400 as inf, and 1e-40 as 9.999946e-41, the
  // nearest number that precision has. With 1e-40 the pitch would be 25.4 / 1e-40 = 2.54e41, above
  // the largest value of about 3.4e38.
  const struct {
    const char* dpi;
    const char* overscan;
    const char* compensation;
    const char* shownDpi;
    const char* shownOverscan;
    const char* shownCompensation;
    const char* message;
    const char* err;
  } cases[] = {
      {"0", "3", "0.1", " 0", " 3", " 0.1", "Invalid DPI in Vemo.cfg!",
       "Vemo.cfg line 3: the resolution must be a number above 0, not \"0\""},
      {"", "3", "0.1", " 0", " 3", " 0.1", "Invalid DPI in Vemo.cfg!",
       "Vemo.cfg line 3: the resolution must be a number above 0, not \"\""},
      {"-600", "3", "0.1", "-600", " 3", " 0.1", "Invalid DPI in Vemo.cfg!",
       "Vemo.cfg line 3: the resolution must be a number above 0, not \"-600\""},
      {"1e400", "3", "0.1", " inf", " 3", " 0.1", "Invalid DPI in Vemo.cfg!",
       "Vemo.cfg line 3: the resolution \"1e400\" gives coordinates beyond the range of a number"},
      {"nan", "3", "0.1", " nan", " 3", " 0.1", "Invalid DPI in Vemo.cfg!",
       "Vemo.cfg line 3: the resolution must be a number above 0, not \"nan\""},
      {"1e-40", "3", "0.1", " 9.999946e-41", " 3", " 0.1", "Invalid DPI in Vemo.cfg!",  // the pitch overflows
       "Vemo.cfg line 3: the resolution \"1e-40\" gives coordinates beyond the range of a number"},
      {"600", "inf", "nan", " 600", " inf", " nan", "Invalid overscan in Vemo.cfg!",
       "Vemo.cfg line 4: the overscan \"inf\" gives coordinates beyond the range of a number"},
      {"600", "3", "-inf", " 600", " 3", "-inf", "Invalid X compensation in Vemo.cfg!",
       "Vemo.cfg line 5: the X compensation \"-inf\" gives coordinates beyond the range of a number"},
  };
  // The message names the first unusable value in the order of the file: with overscan "inf" and
  // compensation "nan" it is the overscan that is reported.
  for (const auto& c : cases) {
    ScratchDir dir;
    writeFile(dir / "Vemo.cfg", settingsText({"", "", c.dpi, c.overscan, c.compensation, "0", "M4", "S1", "F1"}));
    ASSERT_TRUE(saveGrey(dir / "board.png", FIF_PNG, blankRows(4, 4)));
    RunResult run = runVemo(dir.path(), {"board.png"});
    // All nine settings are reported before the message, and no "Image is" line follows, so the
    // check comes between the report and the picture.
    EXPECT_EQ(
        run.out,
        kBanner + kReading +
            consoleLines({"Source file is board.png", "Destination file is board.nc", std::string("DPI=") + c.shownDpi,
                          std::string("Overscan=") + c.shownOverscan + "mm",
                          std::string("X compensation = ") + c.shownCompensation + "mm", "Y compensation =  0 line",
                          "Laser mode is M4", "Power command is S1", "Speed command is F1", c.message}))
        << c.dpi;
    // Standard error quotes the setting as it was written, not as it was read: the empty
    // resolution appears as "" here, while the console shows 0.
    EXPECT_EQ(run.err, std::string("vemo: ") + c.err + "\n") << c.dpi;
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fileExists(dir / "board.nc")) << c.dpi;
  }
}

// Settings whose coordinates are finite one by one, but not in the program
// made of them for this picture: the run stops after the image report,
// before the program is created (it would hold "inf").
TEST(Run, SettingsGivingInfiniteCoordinatesStopAfterTheImage) {
  // The limit is the largest single-precision number, about 3.4028e38. At 1e-37 DPI the pitch is
  // 2.54e38 and two rows make 5.08e38. At 2.54e-31 DPI a column is 1e32 mm, which is more than the
  // spacing of numbers near the limit (about 2e31), so adding it to the largest overscan overflows
  // instead of being rounded away. In the last two cases half the compensation, 1.7e38, on top of
  // 3.4e38 gives 5.1e38 in size.
  const struct {
    const char* dpi;
    const char* overscan;
    const char* compensation;
    std::vector<std::string> report;  // from the DPI line to the message
    std::string err;
  } cases[] = {
      // The pitch is finite, twice it is not: the Y of the top row.
      {"1e-37",
       "3",
       "0",
       {"DPI= 1e-37", "Overscan= 3mm", "X compensation =  0mm", "Y compensation =  0 line", "Laser mode is M4",
        "Power command is S1", "Speed command is F1", "Image is 2 * 2 pixels",
        "Engraving area (without overscan) is inf * inf mm.", "Total scan area (with overscan) is inf * inf mm.",
        "Image loaded successfully", "Invalid DPI in Vemo.cfg!"},
       "vemo: Vemo.cfg line 3: the resolution \"1e-37\" gives coordinates beyond the range of a number\n"},
      // The largest overscan, and a column past it.
      {"2.54e-31",
       "3.4028235e38",
       "0",
       {"DPI= 2.54e-31", "Overscan= 3.402823e+38mm", "X compensation =  0mm", "Y compensation =  0 line",
        "Laser mode is M4", "Power command is S1", "Speed command is F1", "Image is 2 * 2 pixels",
        "Engraving area (without overscan) is 2e+32 * 2e+32 mm.", "Total scan area (with overscan) is inf * 2e+32 mm.",
        "Image loaded successfully", "Invalid overscan in Vemo.cfg!"},
       "vemo: Vemo.cfg line 4: the overscan \"3.4028235e38\" gives coordinates beyond the range of a number\n"},
      // Each finite, the run's start beyond the range: "G1 Xinf S0".
      {"254",
       "3.4e38",
       "3.4e38",
       {"DPI= 254", "Overscan= 3.4e+38mm", "X compensation =  3.4e+38mm", "Y compensation =  0 line",
        "Laser mode is M4", "Power command is S1", "Speed command is F1", "Image is 2 * 2 pixels",
        "Engraving area (without overscan) is 0.2 * 0.2 mm.", "Total scan area (with overscan) is inf * 0.2 mm.",
        "Image loaded successfully", "Invalid X compensation in Vemo.cfg!"},
       "vemo: Vemo.cfg line 5: the X compensation \"3.4e38\" gives coordinates beyond the range of a number\n"},
      {"254",
       "-3.4e38",
       "-3.4e38",
       {"DPI= 254", "Overscan=-3.4e+38mm", "X compensation = -3.4e+38mm", "Y compensation =  0 line",
        "Laser mode is M4", "Power command is S1", "Speed command is F1", "Image is 2 * 2 pixels",
        "Engraving area (without overscan) is 0.2 * 0.2 mm.", "Total scan area (with overscan) is-inf * 0.2 mm.",
        "Image loaded successfully", "Invalid X compensation in Vemo.cfg!"},
       "vemo: Vemo.cfg line 5: the X compensation \"-3.4e38\" gives coordinates beyond the range of a number\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    writeFile(dir / "Vemo.cfg", settingsText({"", "", c.dpi, c.overscan, c.compensation, "0", "M4", "S1", "F1"}));
    // Lit pixels are needed here: the X compensation shifts the ends of runs, and a blank picture
    // has none.
    ASSERT_TRUE(saveGrey(dir / "board.png", FIF_PNG, {{255, 255}, {255, 255}}));
    RunResult run = runVemo(dir.path(), {"board.png"});
    // The expected report ends with the message, without "Converting to G-code": the values are
    // checked against the picture's size before the conversion is announced.
    EXPECT_EQ(run.out, kBanner + kReading + consoleLines({"Source file is board.png", "Destination file is board.nc"}) +
                           consoleLines(c.report))
        << c.dpi << " " << c.overscan << " " << c.compensation;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(fileExists(dir / "board.nc"));
  }
}

// A NUL byte in a folder setting would cut the path short at it: with the
// output folder "Vemo.cfg" and a NUL, the settings file itself would be
// written over. Such a folder stops the run after the settings report.
TEST(Run, FolderWithANulByteStops) {
  // Built with a length, because a "\0" literal turned into a string would end at the NUL and come
  // out empty.
  const std::string nul(1, '\0');
  const std::string imageFolder =
      "vemo: Vemo.cfg line 1: the image folder holds a NUL byte, which would cut its path short\n";
  const struct {
    std::string source, destination, message, err;
  } cases[] = {
      {"art" + nul + "/", "", "Invalid image folder in Vemo.cfg!", imageFolder},
      {"", "Vemo.cfg" + nul, "Invalid output folder in Vemo.cfg!",
       "vemo: Vemo.cfg line 2: the output folder holds a NUL byte, which would cut its path short\n"},
      {nul, nul, "Invalid image folder in Vemo.cfg!", imageFolder},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    // Kept in a variable because the file must be found byte for byte the same after the run.
    const std::string settings = settingsText(plainSettings(c.source, c.destination));
    writeFile(dir / "Vemo.cfg", settings);
    ASSERT_TRUE(saveGrey(dir / "board.png", FIF_PNG, {{255, 255}}));
    RunResult run = runVemo(dir.path(), {"board.png"});
    // The paths on the console carry the NUL byte as well: the report shows the setting whole, not
    // cut at it.
    EXPECT_EQ(run.out,
              plainRunUpToImage(c.source + "board.png", c.destination + "board.nc") + consoleLines({c.message}))
        << c.message;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readFile(dir / "Vemo.cfg"), settings);
    // The full list of names also catches a program written under a shortened path, which a look
    // for board.nc alone would miss.
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"Vemo.cfg", "board.png"}));
  }
}

TEST(Run, SettingTextsReachConsoleAndProgramByteForByte) {
  ScratchDir dir;
  // Written raw, not through settingsText, to fix the details: CR LF line ends that must not
  // become part of a value, trailing blanks and an apostrophe that must stay, bytes outside ASCII,
  // and a last line without a line end. The literal is split before "F9" because a hex escape
  // would otherwise take those characters as further digits.
  writeFile(dir / "Vemo.cfg",
            "\r\n\r\n254\r\n1\r\n0\r\n-1\r\nM4  \r\nS1000 ' full\r\n\xC3\xA9"
            "F9");
  ASSERT_TRUE(saveGrey(dir / "b.bmp", FIF_BMP, {{255, 255, 0}}));
  RunResult run = runVemo(dir.path(), {"b.bmp"});
  // At 254 DPI a pixel is 0.1 mm, so three columns are 0.3 mm, and 1 mm of overscan on both sides
  // makes the 2.3 seen here and as X2.3 in the program.
  EXPECT_EQ(run.out, kBanner + kReading +
                         consoleLines({"Source file is b.bmp", "Destination file is b.nc", "DPI= 254", "Overscan= 1mm",
                                       "X compensation =  0mm", "Y compensation = -1 line", "Laser mode is M4  ",
                                       "Power command is S1000 ' full",
                                       "Speed command is \xC3\xA9"
                                       "F9",
                                       "Image is 3 * 1 pixels", "Engraving area (without overscan) is 0.3 * 0.1 mm.",
                                       "Total scan area (with overscan) is 2.3 * 0.1 mm.", "Image loaded successfully",
                                       "Converting to G-code", "Conversion done!", "", "Press any key to exit"}));
  // Y compensation -1 scans every row and writes no run.
  EXPECT_EQ(readFile(dir / "b.nc"),
            "G90\nG0 X0 Y0 \xC3\xA9"
            "F9\nM4  \nM8\nG1 X2.3 S0\nG0 X0 Y0.1\nM5\nM9\nM2\n");
}

// German and French number formats use a decimal comma. A conversion that followed the locale
// could read 2.5 as 2 or write commas into the coordinates, so the settings here have fractions.
TEST(Run, SameBytesUnderAnyLocale) {
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", settingsText({"", "", "600", "2.5", "0.08", "0", "M4", "S1", "F1"}));
  GreyRows rows = blankRows(40, 3);
  for (std::size_t x = 5; x < 30; ++x) rows[1][x] = 200;
  ASSERT_TRUE(saveGrey(dir / "b.png", FIF_PNG, rows));
  RunResult plain = runVemo(dir.path(), {"b.png"});
  // Read into memory before the loop, since the later runs write the same b.nc again.
  std::string program = readFile(dir / "b.nc");
  static const char* const kLocales[] = {"LC_ALL=de_DE.UTF-8", "LC_ALL=fr_FR.UTF-8", "LC_NUMERIC=de_DE.UTF-8"};
  for (const char* locale : kLocales) {
    RunResult other = runVemo(dir.path(), {"b.png"}, nullptr, {locale});
    EXPECT_EQ(other.out, plain.out) << locale;
    EXPECT_EQ(readFile(dir / "b.nc"), program) << locale;
  }
  // Equal outputs alone would also pass if every run misread the fraction in the same way; this
  // pins the value in the plain run.
  EXPECT_NE(plain.out.find("Overscan= 2.5mm"), std::string::npos);
}

}  // namespace
}  // namespace vemo::testing

namespace vemo::testing {
namespace {

// Running out of memory while the program is being made ends with an
// abort report, and the incomplete program file is removed.
TEST(Run, OutOfMemoryRemovesTheIncompleteProgram) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer reserves a huge range of addresses for its shadow memory when a program
  // starts, far beyond the limit set below.
  GTEST_SKIP() << "an address-space limit cannot be combined with AddressSanitizer";
#else
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", settingsText({"", "", "600", "3", "0", "0", "M4", "S1", "F1"}));
  // Four million columns in one row: a small file, but the scan's
  // per-column texts need hundreds of megabytes.
  const unsigned width = 4000000;
  // A raw PBM packs eight pixels into a byte, so the row takes 500000 bytes; the width is a
  // multiple of 8 and needs no padding. The byte 0x55 has every other bit set, which gives about
  // two million separate runs, one pixel each.
  writeFile(dir / "wide.pbm", "P4\n" + std::to_string(width) + " 1\n" + std::string(width / 8, '\x55'));
  // The function is handed over to be called before the converter is executed. Resource limits
  // survive exec, so the limit holds for the converter and not for the test itself.
  RunResult run = runVemo(dir.path(), {"wide.pbm"}, [] {
    rlimit limit{300u << 20, 300u << 20};
    ::setrlimit(RLIMIT_AS, &limit);
  });
  EXPECT_EQ(run.err, "\nAborting due to runtime error 4 (out of memory)\n\n");
  EXPECT_EQ(run.status, 4);
  // Together with the next check this places the failure: the picture was read within the limit,
  // and memory ran out during the conversion. Without them a run that failed while loading could
  // pass as well.
  EXPECT_NE(run.out.find("Image is 4000000 * 1 pixels\r\n"), std::string::npos) << run.out;
  EXPECT_TRUE(run.out.ends_with("Converting to G-code\r\n")) << run.out;
  EXPECT_FALSE(fileExists(dir / "wide.nc"));
#endif
}

// A long power text costs memory in proportion to its length, not to the
// number of runs or columns: a power text as long as the settings file
// allows, 8192 columns and 2048 runs, a 128 MB program, in 256 MB of
// address space (a copy of the text a column would take 512 MB).
TEST(Run, LongPowerTextFitsInLittleMemory) {
#if defined(__SANITIZE_ADDRESS__)
  // Skipped for the same reason as the test above: the shadow memory would not fit in the 256 MB.
  GTEST_SKIP() << "an address-space limit cannot be combined with AddressSanitizer";
#else
  ScratchDir dir;
  // As long as the settings file's bound allows.
  const std::string power = "S" + std::string(kMostSettingsFileBytes - 40, '7');
  // The 40 bytes taken off the bound leave room for the rest of the file: the other values have 10
  // characters, the letter S is one more, and nine line ends take at most 18, which makes 29.
  writeFile(dir / "Vemo.cfg", settingsText({"", "", "254", "1", "0", "0", "M4", power, "F1"}));
  // Two lit and two unlit pixels, repeated: 8192 / 4 = 2048 runs.
  std::string row;
  while (row.size() < 8192) row += "1100";
  const std::vector<std::string> rows = {row};
  // The same row as grey pixels for the picture file; the text form goes to the reference scan.
  GreyRows grey(1);
  for (char c : rows[0]) grey[0].push_back(c == '1' ? 255 : 0);
  ASSERT_TRUE(saveGrey(dir / "board.png", FIF_PNG, grey));
  RunResult run = runVemo(dir.path(), {"board.png"}, [] {
    rlimit limit{256u << 20, 256u << 20};
    ::setrlimit(RLIMIT_AS, &limit);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // The two compensations are not set here, so their defaults have to mean the same as the "0"
  // lines of the file for the programs to agree.
  Settings settings;
  settings.dpi = 254;
  settings.overscanMm = 1;
  settings.laserModeCommand = "M4";
  settings.powerCommand = power;
  settings.speedCommand = "F1";
  // Compared inside EXPECT_TRUE so that a difference prints the short message and not two programs
  // of 128 MB.
  EXPECT_TRUE(readFile(dir / "board.nc") == referenceProgram(rasterOf(rows), settings)) << "the program differs";
#endif
}

}  // namespace
}  // namespace vemo::testing
