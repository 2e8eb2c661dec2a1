#include "inspect/pictures.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include "gcode/scan_geometry.h"
#include "inspect/artwork_check.h"
#include "inspect/artwork_reader.h"
#include "inspect/expected_burn.h"
#include "support/grids.h"
#include "support/process.h"
#include "support/program_text.h"
#include "support/worked_examples.h"

namespace vemo::inspect {
namespace {

using Rows = std::vector<std::string>;

// A PNG read back as rows of letters, one letter per palette colour.
Rows decoded(const std::string& path, const std::vector<Colour>& palette, const std::string& letters) {
  FIBITMAP* loaded = FreeImage_Load(FIF_PNG, path.c_str(), 0);
  EXPECT_NE(loaded, nullptr) << path;
  if (!loaded) return {};
  FIBITMAP* colour = FreeImage_ConvertTo24Bits(loaded);
  Rows rows;
  for (unsigned y = FreeImage_GetHeight(colour); y-- > 0;) {  // the library's row 0 is the bottom
    std::string row;
    for (unsigned x = 0; x < FreeImage_GetWidth(colour); ++x) {
      RGBQUAD value;
      FreeImage_GetPixelColor(colour, x, y, &value);
      Colour c{value.rgbRed, value.rgbGreen, value.rgbBlue};
      std::size_t kind = std::find(palette.begin(), palette.end(), c) - palette.begin();
      row += kind < letters.size() ? letters[kind] : '?';
    }
    rows.push_back(row);
  }
  FreeImage_Unload(colour);
  FreeImage_Unload(loaded);
  return rows;
}

BurnRecord recordOf(const std::string& program) {
  BurnRecord record;
  testing::readProgramText(program, {&record});
  return record;
}

// The overscan of 1 mm is ten pitches: X0 stands at column -10, the sweep
// end 2.8 at column 18.
TEST(Pictures, PreviewOfTheWorkedExample) {
  vemo::testing::ScratchDir dir;
  std::optional<CategoryPicture> preview = drawPreview(recordOf(testing::kEightByThreeProgram),
                                                       GridReading::fromSettings(testing::workedExampleSettings(), 8));
  ASSERT_TRUE(preview);
  ASSERT_TRUE(preview->save(dir / "p.png", kPreviewColours));
  const std::string margin(10, 'm'), farMargin(11, 'm');
  EXPECT_EQ(decoded(dir / "p.png", kPreviewColours, ".smB"),
            (Rows{margin + "ssssssss" + farMargin,  // row 0, at Y 0.2: nothing burned
                  margin + "sBBBssss" + farMargin,  // row 1, at Y 0.1
                  margin + "sssssBBB" + farMargin}));
}

// Without the settings: one column per pitch from X0, the moves' own ends.
TEST(Pictures, PreviewWithoutTheSettings) {
  vemo::testing::ScratchDir dir;
  GridReading reading{pixelPitchMm(254)};
  std::optional<CategoryPicture> preview = drawPreview(recordOf(testing::kSixByFourProgram), reading);
  ASSERT_TRUE(preview);
  ASSERT_TRUE(preview->save(dir / "p.png", kPreviewColours));
  // 1.15 to 1.35 is columns 12 to 14 (rounded after half a thousandth); the sweep ends at column 26.
  EXPECT_EQ(decoded(dir / "p.png", kPreviewColours, ".smB"),
            (Rows{std::string(27, 's'), std::string(12, 's') + "BBB" + std::string(12, 's')}));
  EXPECT_FALSE(drawPreview(recordOf("G90\nG0 X0 Y0 F1\nM4\nM8\nM5\nM9\nM2\n"), reading));
}

// Row 1 swept one row too high: its run lands on row 0.
TEST(Pictures, DifferenceOfAShiftedRow) {
  vemo::testing::ScratchDir dir;
  std::string program = testing::kEightByThreeProgram;
  program.replace(program.find("G0 X0 Y0.1\n"), 11, "G0 X0 Y0.2\n");
  BitGrid lit = testing::gridOf({"00000000", "01110010", "11000111"});
  BitGrid expected = expectedBurn(lit, testing::workedExampleSettings());
  std::uint64_t outside = 0;
  BitGrid burned =
      replayBurns(recordOf(program), GridReading::fromSettings(testing::workedExampleSettings(), 8), 3, outside);
  CategoryPicture difference = drawDifference(lit, expected, burned);
  ASSERT_TRUE(difference.save(dir / "d.png", kDifferenceColours));
  EXPECT_EQ(decoded(dir / "d.png", kDifferenceColours, ".lBNX"),
            (Rows{".XXX....",     // burned, should not be
                  ".NNN..l.",     // should be burned and is not; column 6 too short to burn
                  "ll...BBB"}));  // columns 0-1 too short to burn
}

// Scaled down, each pixel shows the highest kind of the places it stands for.
TEST(Pictures, LargePicturesAreScaledDown) {
  CategoryPicture picture(5000, 10);
  EXPECT_EQ(picture.scale(), 3);
  EXPECT_EQ(picture.width(), 1667);
  EXPECT_EQ(picture.height(), 4);
  picture.mark(0, 0, 4999, kSwept);
  picture.mark(2, 7, 7, kBurned);
  picture.mark(1, 6, 6, kMarginSwept);
  picture.mark(9, 4999, 6000, kBurned);
  EXPECT_EQ(picture.at(0, 0), kSwept);
  EXPECT_EQ(picture.at(2, 0), kBurned);  // places 6 to 8 of rows 0 to 2
  EXPECT_EQ(picture.at(3, 0), kSwept);
  EXPECT_EQ(picture.at(1666, 3), kBurned);
  EXPECT_EQ(picture.at(1665, 3), kNotSwept);
  EXPECT_EQ(CategoryPicture(2000, 2000).scale(), 1);
  EXPECT_EQ(CategoryPicture(14000, 14000).width(), 2000);
}

}  // namespace
}  // namespace vemo::inspect
