// The example board shipped in examples/: converted with its Vemo.cfg, it
// must give the committed program byte for byte, and that program must be
// what a plain pixel-by-pixel reading of the rules gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "picture/image_reader.h"
#include "settings/settings.h"
#include "support/process.h"
#include "support/scan_reference.h"
#include "support/transcript.h"

namespace vemo::testing {
namespace {

// The trailing slash lets file names be appended directly. The path is built from a macro, so both
// tests need the source tree on disk when they run.
const std::string kExamples = std::string(VEMO_SOURCE_DIR) + "/examples/";

// Works on copies in a scratch directory, so the program is written beside the copy and the
// committed examples stay untouched. The expected sizes can be checked by hand: 709 pixels at 600
// dpi are 709 / 600 * 25.4 = 30.01 mm, and 3 mm of overscan at both ends makes 36.01 mm, while the
// height gets none.
TEST(Example, BoardGivesTheCommittedProgram) {
  ScratchDir dir;
  std::filesystem::copy_file(kExamples + "board.png", dir / "board.png");
  std::filesystem::copy_file(kExamples + "Vemo.cfg", dir / "Vemo.cfg");
  RunResult run = runVemo(dir.path(), {"board.png"});
  EXPECT_EQ(run.out, consoleLines({"PCB raster to G-code converter",
                                   "",
                                   "Reading parameters file Vemo.cfg",
                                   "Source file is board.png",
                                   "Destination file is board.nc",
                                   "DPI= 600",
                                   "Overscan= 3mm",
                                   "X compensation =  0.08mm",
                                   "Y compensation =  1 line",
                                   "Laser mode is M4",
                                   "Power command is S800",
                                   "Speed command is F2400",
                                   "Image is 709 * 472 pixels",
                                   "Engraving area (without overscan) is 30.01 * 19.98 mm.",
                                   "Total scan area (with overscan) is 36.01 * 19.98 mm.",
                                   "Image loaded successfully",
                                   "Converting to G-code",
                                   "Conversion done!",
                                   "",
                                   "Press any key to exit"}));
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  // Compared whole, but never printed whole: it is 84601 bytes.
  const std::string program = readFile(dir / "board.nc");
  EXPECT_TRUE(program == readFile(kExamples + "board.expected.nc")) << "board.nc differs from board.expected.nc";
}

// Does not run the converter: settings and picture are read in process, and referenceProgram
// builds the text to compare. Both tests check the same committed file, so a deliberate change of
// output has to reach the converter, the reference and that file together.
TEST(Example, CommittedProgramFollowsTheRulesPixelByPixel) {
  std::optional<Settings> settings = readSettingsFile((kExamples + "Vemo.cfg").c_str());
  // Stops the test on an unreadable file, since dereferencing the empty optional below would be
  // undefined behaviour.
  ASSERT_TRUE(settings);
  RasterReading reading = readBinaryRaster(kExamples + "board.png");
  ASSERT_EQ(reading.outcome, RasterReading::kRead);
  EXPECT_TRUE(referenceProgram(reading.raster, *settings) == readFile(kExamples + "board.expected.nc"))
      << "board.expected.nc differs from the per-pixel reference";
}

}  // namespace
}  // namespace vemo::testing
