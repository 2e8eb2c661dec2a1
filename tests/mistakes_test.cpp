// The slips users make, through the whole converter: each ends with the
// status a script can act on and the lines on standard error that say what
// was found. A warning leaves the program exactly as the settings say; a
// stop leaves none.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "picture/image_reader.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "support/bmp_builder.h"
#include "support/images.h"
#include "support/png_builder.h"
#include "support/process.h"
#include "support/scan_reference.h"
#include "support/transcript.h"

namespace vemo::testing {
namespace {

const std::string kExamples = std::string(VEMO_SOURCE_DIR) + "/examples/";
const std::string kExampleSettings = readFile(kExamples + "Vemo.cfg");

// The example's Vemo.cfg with its value line `index` (from 0) replaced, or
// removed when `text` is null.
std::string exampleWith(int index, const char* text) {
  std::string out;
  int value = 0;
  std::size_t start = 0;
  while (start < kExampleSettings.size()) {
    const std::size_t end = kExampleSettings.find('\n', start);
    std::string line = kExampleSettings.substr(start, end - start);
    start = end + 1;
    if (!line.starts_with("'") && value++ == index) {
      if (!text) continue;
      line = text;
    }
    out += line + "\n";
  }
  return out;
}

// A 40 x 40 picture: a frame two pixels wide round a square in the middle,
// the frame and the square lit or dark and the rest the other way.
GreyRows framedBoard(bool litFrame) {
  GreyRows rows(40, std::vector<std::uint8_t>(40, litFrame ? 0 : 255));
  for (std::uint32_t y = 0; y < 40; ++y)
    for (std::uint32_t x = 0; x < 40; ++x)
      if (x < 2 || y < 2 || x >= 38 || y >= 38 || (x >= 15 && x < 25 && y >= 15 && y < 25))
        rows[y][x] = litFrame ? 255 : 0;
  return rows;
}

// The picture as a PNG, with a pHYs chunk of `perMetre` pixels per metre.
std::string pngOfBoard(const GreyRows& rows, std::optional<std::uint32_t> perMetre) {
  PngPicture picture(static_cast<std::uint32_t>(rows[0].size()), static_cast<std::uint32_t>(rows.size()), kPngGrey, 8);
  for (std::uint32_t y = 0; y < picture.height(); ++y)
    for (std::uint32_t x = 0; x < picture.width(); ++x) picture.setSample(x, y, 0, rows[y][x]);
  PngLayout layout;
  if (perMetre) layout.chunksBefore({{"pHYs", bigEndian(*perMetre) + bigEndian(*perMetre) + std::string(1, '\1')}});
  return pngFileOf(picture, layout);
}

// The picture as an 8-bit BMP that records `perMetre` pixels per metre.
std::string bmpOfBoard(const GreyRows& rows, std::uint32_t perMetre) {
  BmpPicture picture{static_cast<std::uint32_t>(rows[0].size()), static_cast<std::uint32_t>(rows.size()), 8, {}, {}};
  for (unsigned v = 0; v < 256; ++v) picture.palette.push_back(v * 0x010101u);
  for (const auto& row : rows) picture.pixels.insert(picture.pixels.end(), row.begin(), row.end());
  std::string file = bmpFileOf(picture);
  for (int i = 0; i < 4; ++i) file[38 + i] = file[42 + i] = static_cast<char>(perMetre >> (8 * i));
  return file;
}

// 40 x 40 pixels at 600 dpi.
const std::string kSize600 = "1.69 x 1.69 mm";

struct Mistake {
  const char* name;
  std::string settings;  // Vemo.cfg
  std::string options;   // VemoOptions.cfg, none when empty
  std::string picture;   // board.png (or .bmp, by its first bytes); the example board when empty
  int status;
  std::string err;
  std::string program;  // the program's name, for a run that writes one
  friend void PrintTo(const Mistake& m, std::ostream* os) { *os << m.name; }
};

const std::string kFrameSettings = settingsText({"", "", "600", "3", "0.08", "1", "M4", "S800", "F2400"});

std::vector<Mistake> mistakes() {
  const std::string w = "vemo: warning: ";
  const std::string exampleBoard = readFile(kExamples + "board.png");
  return {
      // One blank line deleted: every later value moves up a line.
      {"BlankLineDeleted", exampleWith(0, nullptr), "", "", 0,
       w + "Vemo.cfg line 16: Y compensation \"M4\" read as 0\n" + w +
           "Vemo.cfg: the file ends after 8 of its nine values; the rest are empty or 0\n" + w +
           "Vemo.cfg line 18: laser mode \"S800\" is not M3 or M4; it is written into the program as it stands\n" + w +
           "Vemo.cfg line 20: power command \"F2400\" is not an S word with a number, such as S800; it is written "
           "after every burning move as it stands\n" +
           w +
           "board.png records 600 dpi, Vemo.cfg line 10 says 3: the board comes out 6002.87 x 3996.27 mm; at 600 "
           "dpi it would be 30.01 x 19.98 mm\n",
       "600board.nc"},
      {"DecimalComma", exampleWith(4, "0,08"), "", "", 0, w + "Vemo.cfg line 13: X compensation \"0,08\" read as 0\n",
       "board.nc"},
      {"UnitAfterTheNumber", exampleWith(3, "10 mm"), "", "", 0,
       w + "Vemo.cfg line 11: overscan \"10 mm\" read as 10\n", "board.nc"},
      {"SecondNumber", exampleWith(2, "600 1200"), "", "", 0,
       w + "Vemo.cfg line 9: resolution \"600 1200\" read as 600\n", "board.nc"},
      {"YCompensation3", exampleWith(5, "3"), "", "", 0,
       w + "Vemo.cfg line 15: Y compensation 3 is not 0, 1 or 2: the program burns nothing\n", "board.nc"},
      {"LowerCasePower", exampleWith(7, "s800"), "", "", 0,
       w + "Vemo.cfg line 19: power command \"s800\" is not an S word with a number, such as S800; it is written "
           "after every burning move as it stands\n",
       "board.nc"},
      {"SpeedWithoutF", exampleWith(8, "2400"), "", "", 0,
       w + "Vemo.cfg line 21: speed command \"2400\" is not an F word with a number, such as F2400; it is written "
           "after the first move as it stands\n",
       "board.nc"},
      // Spaces after a value, M03 for M3, a laser mode in lower case: no slip.
      {"UsualVariantsPassUnwarned", settingsText({"", "", "600 ", "3", "0.08\t", "1", "m03", "S800 ", "F2400"}), "", "",
       0, "", "board.nc"},
      // The resolution the picture records.
      {"PngRecording1200Dpi", kFrameSettings, "", pngOfBoard(framedBoard(false), 47244), 0,
       w + "board.png records 1200 dpi, Vemo.cfg line 3 says 600: the board comes out " + kSize600 +
           "; at 1200 dpi it would be 0.85 x 0.85 mm\n",
       "board.nc"},
      {"PngRecordingWhatVemoCfgSays", kFrameSettings, "", pngOfBoard(framedBoard(false), 23622), 0, "", "board.nc"},
      {"PngRecording72Dpi", kFrameSettings, "", pngOfBoard(framedBoard(false), 2835), 0, "", "board.nc"},
      {"PngRecordingNothing", kFrameSettings, "", pngOfBoard(framedBoard(false), std::nullopt), 0, "", "board.nc"},
      {"BmpRecording300Dpi", kFrameSettings, "", bmpOfBoard(framedBoard(false), 11811), 0,
       w + "board.png records 300 dpi, Vemo.cfg line 3 says 600: the board comes out " + kSize600 +
           "; at 300 dpi it would be 3.39 x 3.39 mm\n",
       "board.nc"},
      {"BmpRecording96Dpi", kFrameSettings, "", bmpOfBoard(framedBoard(false), 3780), 0, "", "board.nc"},
      {"BmpRecordingWithinOnePercent", kFrameSettings, "", bmpOfBoard(framedBoard(false), 23700), 0, "", "board.nc"},
      // Copper drawn dark on light.
      {"LitBackground", kFrameSettings, "", pngOfBoard(framedBoard(true), std::nullopt), 0,
       w + "board.png: the background is lit: copper drawn dark on light? negative = yes in VemoOptions.cfg burns "
           "the dark instead\n",
       "board.nc"},
      {"LitBackgroundWithNegative", kFrameSettings, "negative = yes\n", pngOfBoard(framedBoard(true), std::nullopt), 0,
       "", "board.nc"},
      {"DarkBackgroundWithNegative", kFrameSettings, "negative = yes\n", pngOfBoard(framedBoard(false), std::nullopt),
       0,
       w + "board.png: the background is lit once negative = yes turns it: copper drawn light on dark? negative = no "
           "in VemoOptions.cfg burns the light instead\n",
       "board.nc"},
      {"LitBackgroundMirrored", kFrameSettings, "mirror = x\n", pngOfBoard(framedBoard(true), std::nullopt), 0,
       w + "board.png: the background is lit: copper drawn dark on light? negative = yes in VemoOptions.cfg burns "
           "the dark instead\n",
       "board.nc"},
      // Stops.
      {"OptionNotAWholeNumber", kExampleSettings, "' three times\npasses = 2.5\n", exampleBoard, 1,
       "vemo: VemoOptions.cfg line 2: \"passes\" must be a whole number from 1 to 100, not \"2.5\"\n", ""},
      {"PictureCutShort", kExampleSettings, "", exampleBoard.substr(0, exampleBoard.size() / 2), 1,
       "vemo: board.png: damaged or cut short\n", ""},
  };
}

class Mistakes : public ::testing::TestWithParam<Mistake> {};

TEST_P(Mistakes, EndWithTheirStatusAndWarnings) {
  const Mistake& m = GetParam();
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", m.settings);
  if (!m.options.empty()) writeFile(dir / "VemoOptions.cfg", m.options);
  writeFile(dir / "board.png", m.picture.empty() ? readFile(kExamples + "board.png") : m.picture);
  RunResult run = runVemo(dir.path(), {"board.png"});
  EXPECT_EQ(run.err, m.err);
  EXPECT_EQ(run.status, m.status);
  if (m.program.empty()) {
    EXPECT_FALSE(fileExists(dir / "board.nc"));
    return;
  }
  EXPECT_TRUE(
      run.out.ends_with(consoleLines({"Converting to G-code", "Conversion done!", "", "Press any key to exit"})))
      << run.out;
  // Exactly the program the settings, as they were read, give.
  const std::optional<Settings> settings = readSettingsFile((dir / "Vemo.cfg").c_str());
  ASSERT_TRUE(settings);
  const Options options = parseOptions(m.options).options;
  const RasterReading reading = readBinaryRaster(dir / "board.png");
  ASSERT_EQ(reading.outcome, RasterReading::kRead);
  const std::string program = readFile(dir / m.program);
  EXPECT_TRUE(program == referenceProgram(reading.raster, *settings, options)) << m.name << ": the program differs";
}

INSTANTIATE_TEST_SUITE_P(Table, Mistakes, ::testing::ValuesIn(mistakes()),
                         [](const ::testing::TestParamInfo<Mistake>& info) { return std::string(info.param.name); });

// A failure is reported as one: the status says so, and standard error
// names the file and the cause.
TEST(Stops, SayWhatStoppedThem) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool settingsFile;
    std::string err;
  } cases[] = {
      {"NoPicture", {}, true, "vemo: no picture named: vemo IMAGE converts IMAGE (vemo --help tells more)\n"},
      {"MissingPicture", {"missing.png"}, true, "vemo: missing.png: No such file or directory\n"},
      {"MissingPictureOfNoFormat", {"missing.xyz"}, true, "vemo: missing.xyz: No such file or directory\n"},
      {"NoSettingsFile", {"board.png"}, false, "vemo: Vemo.cfg: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    if (c.settingsFile) writeFile(dir / "Vemo.cfg", kExampleSettings);
    RunResult run = runVemo(dir.path(), c.args);
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
  }
}

// --help and --version, asked for when no file of that name is there: a
// summary or the version on standard output, status 0, nothing else.
TEST(Help, UsageAndVersion) {
  ScratchDir dir;  // no Vemo.cfg: none is read
  for (const char* word : {"--help", "-h"}) {
    RunResult run = runVemo(dir.path(), {word});
    EXPECT_EQ(run.status, 0) << word;
    EXPECT_EQ(run.err, "") << word;
    EXPECT_TRUE(run.out.starts_with("usage: vemo IMAGE\n")) << run.out;
    EXPECT_NE(run.out.find("vemo(1)"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("VemoOptions.cfg"), std::string::npos) << run.out;
  }
  for (const char* word : {"--version", "-V"}) {
    RunResult run = runVemo(dir.path(), {word});
    EXPECT_EQ(run.status, 0) << word;
    EXPECT_EQ(run.out, "vemo " VEMO_VERSION "\n") << word;
    EXPECT_EQ(run.err, "") << word;
  }
  EXPECT_TRUE(namesIn(dir.path()).empty());
}

// A picture named --help is converted like any other.
TEST(Help, APictureOfThatNameIsConverted) {
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", kExampleSettings);
  std::filesystem::copy_file(kExamples + "board.png", dir / "--help");
  RunResult run = runVemo(dir.path(), {"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(readFile(dir / "--help.nc") == readFile(kExamples + "board.expected.nc"));
}

}  // namespace
}  // namespace vemo::testing
