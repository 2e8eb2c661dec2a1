// units, header and dpi = picture in VemoOptions.cfg through both programs:
// the program says what it is made from and in which units, the picture's
// own resolution can stand for Vemo.cfg's, and vemo-inspect reads and checks
// such programs. Without the keys the program is as it always was (the
// example's tests).
#include <gtest/gtest.h>

#include <filesystem>

#include "support/images.h"
#include "support/png_builder.h"
#include "support/process.h"
#include "support/run_inspect.h"
#include "support/transcript.h"

namespace vemo::testing {
namespace {

const std::string kExamples = std::string(VEMO_SOURCE_DIR) + "/examples/";

const std::string kExampleHeader =
    "(made by vemo " VEMO_VERSION
    ")\n(picture board.png, 709 x 472 pixels)\n(600 dpi: a pixel is 0.04233333 mm)\n"
    "(area 30.01 x 19.98 mm, 36.01 x 19.98 mm with overscan 3 mm)\n(X compensation 0.08 mm, Y compensation 1 row)\n"
    "(laser mode M4, power S800, speed F2400)\n";

// The example's program with `head` after its G90.
std::string exampleWithHead(const std::string& head) {
  const std::string program = readFile(kExamples + "board.expected.nc");
  return program.substr(0, 4) + head + program.substr(4);
}

// The example's Vemo.cfg, at another resolution than the picture records.
std::string exampleSettingsAt(const std::string& dpi) {
  std::string settings = readFile(kExamples + "Vemo.cfg");
  return settings.replace(settings.find("\n600\n"), 5, "\n" + dpi + "\n");
}

TEST(ProgramHeader, TheKeysAloneAndTogether) {
  const struct {
    const char* name;
    std::string dpi;  // in Vemo.cfg
    std::string options;
    std::string program;
    std::vector<std::string> reported;  // the options' report lines
  } cases[] = {
      {"UnitsAlone", "600", "units = mm\n", exampleWithHead("G21\n"), {"Units are mm"}},
      {"HeaderAlone",
       "600",
       "header = yes\n",
       exampleWithHead(kExampleHeader + "(options: none)\n"),
       {"Header is yes"}},
      // The picture records 600 dpi: Vemo.cfg's 300 gives way to it.
      {"DpiOfThePicture",
       "300",
       "dpi = picture\n",
       readFile(kExamples + "board.expected.nc"),
       {"DPI from the picture"}},
      {"AllThree",
       "300",
       "units = mm\nheader = yes\ndpi = picture\n",
       exampleWithHead("G21\n" + kExampleHeader + "(options: units mm, dpi picture)\n"),
       {"Units are mm", "Header is yes", "DPI from the picture"}},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    std::filesystem::copy_file(kExamples + "board.png", dir / "board.png");
    writeFile(dir / "Vemo.cfg", exampleSettingsAt(c.dpi));
    writeFile(dir / "VemoOptions.cfg", c.options);
    RunResult run = runVemo(dir.path(), {"board.png"});
    EXPECT_EQ(run.status, 0) << c.name;
    EXPECT_EQ(run.err, "") << c.name;
    EXPECT_NE(run.out.find(consoleLines({"DPI= 600"})), std::string::npos) << c.name << run.out;
    EXPECT_NE(run.out.find(consoleLines({"Speed command is F2400"}) + consoleLines(c.reported)), std::string::npos)
        << c.name << run.out;
    EXPECT_TRUE(readFile(dir / "board.nc") == c.program) << c.name << ": the program differs";
    // vemo-inspect reads the program and checks it against the artwork.
    RunResult inspected = runInspect(dir.path(), {"board.nc", "board.png"});
    EXPECT_EQ(inspected.status, 0) << c.name << inspected.out << inspected.err;
    EXPECT_NE(inspected.out.find("Check               passed"), std::string::npos) << c.name;
  }
}

// What vemo-inspect shows of a header, beside what it measured.
TEST(ProgramHeader, InspectShowsTheHeaderBesideWhatItMeasured) {
  ScratchDir dir;
  std::filesystem::copy_file(kExamples + "board.png", dir / "board.png");
  writeFile(dir / "Vemo.cfg", readFile(kExamples + "Vemo.cfg"));
  writeFile(dir / "VemoOptions.cfg", "units = mm\nheader = yes\n");
  ASSERT_EQ(runVemo(dir.path(), {"board.png"}).status, 0);
  RunResult r = runInspect(dir.path(), {"board.nc", "board.png"});
  EXPECT_NE(r.out.find("Pixel pitch         0.04233333 mm (600 dpi), from 471 row steps\n"
                       "Units               mm (G21)\n"
                       "Header              \"made by vemo " VEMO_VERSION "\"\n"
                       "                    \"picture board.png, 709 x 472 pixels\"\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Header's pitch      0.04233333 mm: fits the row steps\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Header's picture    709 x 472 pixels, as the artwork\n"), std::string::npos) << r.out;
  // A program whose header was written for another picture says so.
  std::string program = readFile(dir / "board.nc");
  program.replace(program.find("709 x 472 pixels"), 16, "710 x 472 pixels");
  writeFile(dir / "board.nc", program);
  r = runInspect(dir.path(), {"board.nc", "board.png"});
  EXPECT_NE(r.out.find("Warning: the header says 710 x 472 pixels, the artwork has 709 x 472\n"), std::string::npos)
      << r.out;
}

// dpi = picture with a picture that records no resolution to take stops
// the run before anything is written.
TEST(ProgramHeader, NoResolutionToTakeStopsTheRun) {
  const auto pngAt = [](std::optional<std::uint32_t> xPerMetre, std::uint32_t yPerMetre) {
    PngPicture picture(8, 8, kPngGrey, 8);
    PngLayout layout;
    if (xPerMetre) layout.chunksBefore({{"pHYs", bigEndian(*xPerMetre) + bigEndian(yPerMetre) + std::string(1, '\1')}});
    return pngFileOf(picture, layout);
  };
  const struct {
    const char* name;
    std::string picture;
    std::string err;
  } cases[] = {
      {"NoneRecorded", pngAt(std::nullopt, 0),
       "vemo: board.png: records no resolution; dpi = picture in VemoOptions.cfg needs the one it was drawn at\n"},
      {"SeventyTwoDpi", pngAt(2835, 2835),
       "vemo: board.png: records 72 dpi, which programs write when nothing was set; dpi = picture in "
       "VemoOptions.cfg needs the one it was drawn at\n"},
      {"NotTheSameBothWays", pngAt(23622, 11811),
       "vemo: board.png: records 600 x 300 dpi; dpi = picture in VemoOptions.cfg needs one resolution both ways\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    writeFile(dir / "Vemo.cfg", settingsText(plainSettings()));
    writeFile(dir / "VemoOptions.cfg", "dpi = picture\n");
    writeFile(dir / "board.png", c.picture);
    RunResult run = runVemo(dir.path(), {"board.png"});
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
    EXPECT_EQ(run.out,
              consoleLines({"PCB raster to G-code converter", "", "Reading parameters file Vemo.cfg",
                            "Reading options file VemoOptions.cfg", "No resolution to take from the picture!"}))
        << c.name;
    EXPECT_FALSE(fileExists(dir / "board.nc")) << c.name;
  }
}

}  // namespace
}  // namespace vemo::testing
