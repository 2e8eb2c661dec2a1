/*
 * Checks the program text byte for byte, against texts written out by hand and against a slower
 * reference writer that serves as the statement of the rules. Small pictures given as strings of 0
 * and 1 pin down single rules, and random pictures then search for places where the fast writer
 * and the reference part. Many of those programs are written again under several bandings, which
 * must not change a byte. The random generators have fixed seeds, and the failure messages carry
 * the settings of the round.
 */
#include "gcode/scan_writer.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <sstream>

#include "raster/board_turn.h"
#include "support/program_writing.h"
#include "support/rasters.h"
#include "support/scan_reference.h"
#include "support/string_program.h"
#include "support/worked_examples.h"

namespace vemo {
namespace {

Settings exampleSettings(std::int8_t yCompensation = 0) { return testing::workedExampleSettings(yCompensation); }

// Every caller gets the comparison with the reference on top of its own check. It is an EXPECT
// because an ASSERT cannot be used in a function that returns a value; the text is handed back
// even when the two differ.
std::string program(const std::vector<std::string>& rows, const Settings& settings) {
  BinaryRaster raster = testing::rasterOf(rows);
  testing::StringProgram out;
  testing::writeMachineProgram(raster, settings, out);
  std::string fast = out.text();
  EXPECT_EQ(fast, testing::referenceProgram(raster, settings)) << "fast path and reference differ";
  return fast;
}

// The ways of banding the rows that the writer must give the same bytes
// in: the calling thread doing every step, workers in bands of one row and
// more, and text in flight so small that bands are formatted one at a time.
const Banding kBandings[] = {
    {true, 0, 1, 1, 1 << 20, 1 << 20}, {true, 0, 4, 4, 1 << 20, 1 << 20}, {true, 1, 1, 3, 1 << 20, 1 << 20},
    {true, 3, 2, 5, 300, 600},         {true, 2, 3, 3, 1 << 20, 1 << 20}, {true, 5, 1, 2, 64, 64},
    {true, 2, 1, 8, 200, 1 << 20},
};

// The program of `raster` as every banding writes it.
void expectEveryBandingWrites(const BinaryRaster& raster, const Settings& s, const Options& o,
                              const std::string& expected, const std::string& context) {
  // A failing ASSERT leaves only this helper, at the first banding that differs; the calling test
  // goes on with its next round.
  for (const Banding& banding : kBandings) {
    testing::StringProgram out;
    testing::writeMachineProgram(raster, s, o, banding, out);
    ASSERT_EQ(out.text(), expected) << context << " in bands of " << banding.bandRows << " rows, " << banding.workers
                                    << " workers, text " << banding.bandText << " / " << banding.textInFlight;
  }
}

// Holds for the example settings with any Y compensation but 2, which starts one pitch up instead
// of at Y0.
const std::string kHeader = "G90\nG0 X0 Y0 F1200\nM4\nM8\n";
const std::string kTrailer = "M5\nM9\nM2\n";

TEST(ScanWriter, WorkedExampleEightByThree) {
  EXPECT_EQ(program(testing::kEightByThree, exampleSettings()), testing::kEightByThreeProgram);
}

TEST(ScanWriter, WorkedExampleYCompensation) {
  // Columns 1 to 4 are lit, with pitch 0.1, overscan 1 and compensation 0.1: the start is 1 + 0.1
  // + 0.05 = 1.15, the end 1 + 0.4 - 0.05 = 1.35, and the sweep ends at 2 + 6 * 0.1 = 2.6.
  const std::string run = "G1 X1.15 S0\nX1.35 S1000\nX2.6 S0\n";
  // The top row is dark and is scanned last; it still gets its sweep and its move in Y.
  EXPECT_EQ(program(testing::kSixByFour, exampleSettings(0)), kHeader + run + "G0 X0 Y0.1\n" + run + "G0 X0 Y0.2\n" +
                                                                  run + "G0 X0 Y0.3\n" + "G1 X2.6 S0\nG0 X0 Y0.4\n" +
                                                                  kTrailer);
  // A pixel now burns only if the one above it is lit too, so row 1 loses its run to the dark row
  // 0, and row 0 itself is not scanned: three sweeps, the last without a run.
  EXPECT_EQ(program(testing::kSixByFour, exampleSettings(1)),
            kHeader + run + "G0 X0 Y0.1\n" + run + "G0 X0 Y0.2\n" + "G1 X2.6 S0\nG0 X0 Y0.3\n" + kTrailer);
  EXPECT_EQ(program(testing::kSixByFour, exampleSettings(2)), testing::kSixByFourProgram);
}

// One picture with the settings that matter to it; the commands come from the example settings.
// The name becomes part of the test's name, so it has to be unique and made of letters and digits.
struct RowCase {
  const char* name;
  std::vector<std::string> rows;
  float dpi, overscan, compensation;
  std::int8_t yCompensation;
  std::string expectedBody;  // between header and trailer
};

class ScanWriterCases : public ::testing::TestWithParam<RowCase> {};

TEST_P(ScanWriterCases, WritesExactly) {
  const RowCase& c = GetParam();
  Settings s = exampleSettings(c.yCompensation);
  s.dpi = c.dpi;
  s.overscanMm = c.overscan;
  s.xCompensationMm = c.compensation;
  std::string header = c.yCompensation == 2 ? "" : kHeader;
  std::string text = program(c.rows, s);
  // Without this a text shorter than the trailer would make the subtractions below wrap around.
  ASSERT_GE(text.size(), kTrailer.size());
  std::size_t headerEnd = 0;
  // The header is passed over by counting its four lines rather than by its length, since its Y
  // text depends on the Y compensation and the pitch.
  for (int lines = 0; lines < 4; ++lines) headerEnd = text.find('\n', headerEnd) + 1;
  EXPECT_EQ(text.substr(headerEnd, text.size() - headerEnd - kTrailer.size()), c.expectedBody);
  EXPECT_EQ(text.substr(text.size() - kTrailer.size()), kTrailer);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, ScanWriterCases,
    ::testing::Values(
        RowCase{"NoLitPixel", {"0000", "0000"}, 254, 1, 0.1f, 0, "G1 X2.4 S0\nG0 X0 Y0.1\nG1 X2.4 S0\nG0 X0 Y0.2\n"},
        RowCase{"OneColumnInsideIsDropped", {"0100"}, 254, 1, 0, 0, "G1 X2.4 S0\nG0 X0 Y0.1\n"},
        RowCase{"OneColumnAtRowEnd", {"0001"}, 254, 1, 0.1f, 0, "G1 X1.35 S0\nX1.3 S1000\nX2.4 S0\nG0 X0 Y0.1\n"},
        RowCase{
            "OneColumnAtRowEndNoCompensation", {"0001"}, 254, 1, 0, 0, "G1 X1.3 S0\nX1.3 S1000\nX2.4 S0\nG0 X0 Y0.1\n"},
        RowCase{"TwoColumnsNoCompensation", {"0110"}, 254, 1, 0, 0, "G1 X1.1 S0\nX1.2 S1000\nX2.4 S0\nG0 X0 Y0.1\n"},
        RowCase{
            "TwoColumnsCompensation004", {"0110"}, 254, 1, 0.04f, 0, "G1 X1.12 S0\nX1.18 S1000\nX2.4 S0\nG0 X0 Y0.1\n"},
        RowCase{"TwoColumnsCompensation005IsDropped", {"0110"}, 254, 1, 0.05f, 0, "G1 X2.4 S0\nG0 X0 Y0.1\n"},
        RowCase{"WidthOne", {"1"}, 254, 1, 0.1f, 0, "G1 X1.05 S0\nX1 S1000\nX2.1 S0\nG0 X0 Y0.1\n"},
        RowCase{"HeightOneScanned", {"0110"}, 254, 1, 0, 0, "G1 X1.1 S0\nX1.2 S1000\nX2.4 S0\nG0 X0 Y0.1\n"},
        RowCase{"HeightOneCompensationOne", {"0110"}, 254, 1, 0, 1, ""},
        RowCase{"HeightOneCompensationTwo", {"0110"}, 254, 1, 0, 2, ""},
        RowCase{"HeightTwoCompensationZero",
                {"0110", "0110"},
                254,
                1,
                0,
                0,
                "G1 X1.1 S0\nX1.2 S1000\nX2.4 S0\nG0 X0 Y0.1\nG1 X1.1 S0\nX1.2 S1000\nX2.4 S0\nG0 X0 Y0.2\n"},
        RowCase{"HeightTwoCompensationOne",
                {"0110", "0110"},
                254,
                1,
                0,
                1,
                "G1 X1.1 S0\nX1.2 S1000\nX2.4 S0\nG0 X0 Y0.1\n"},
        RowCase{"HeightTwoCompensationTwo", {"0110", "0110"}, 254, 1, 0, 2, ""},
        RowCase{"CompensationThreeWritesNoRun",
                {"1111", "1111"},
                254,
                1,
                0,
                3,
                "G1 X2.4 S0\nG0 X0 Y0.1\nG1 X2.4 S0\nG0 X0 Y0.2\n"},
        RowCase{"CompensationMinusOneWritesNoRun",
                {"1111", "1111"},
                254,
                1,
                0,
                -1,
                "G1 X2.4 S0\nG0 X0 Y0.1\nG1 X2.4 S0\nG0 X0 Y0.2\n"},
        RowCase{"SweepEndIsDouble300Dpi",
                {std::string(100, '0')},
                300,
                0,
                0,
                0,
                "G1 X8.465999999999999 S0\nG0 X0 Y0.084\n"}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

// 25.4 / 1270 is 0.02, but the nearest float lies slightly below it. Column 50 therefore comes to
// just under 1 and is cut down to 0.999, and the first move in Y to 0.019. A pitch kept in higher
// precision could give 1 and 0.02.
TEST(ScanWriter, StoredPitchBelowExactAt1270Dpi) {
  Settings s = exampleSettings();
  s.dpi = 1270;
  s.overscanMm = 0;
  s.xCompensationMm = 0;
  std::string row(60, '0');
  for (int x = 50; x < 60; ++x) row[x] = '1';
  std::string text = program({row}, s);
  EXPECT_NE(text.find("G1 X0.999 S0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("G0 X0 Y0.019\n"), std::string::npos) << text;
}

TEST(ScanWriter, RunEndingExactlyHalfAPitchAfterItsStartIsDropped) {
  // Pitch 0.5 (50.8 dpi), no overscan: columns 0 and 1 lit, compensation
  // 0.25 puts the start at 0.125 and the end at 0.375 = 0.125 + 0.25.
  Settings s = exampleSettings();
  // 50.8 has no exact float, yet the quotient rounds to a pitch of exactly 0.5. The other numbers
  // are exact in binary as well, so the end really equals the bound and the test tells "above"
  // from "at or above".
  s.dpi = 50.8f;
  s.overscanMm = 0;
  s.xCompensationMm = 0.25f;
  // The dark third column matters: it closes the run inside the row, where the filter applies. A
  // run left open to the row's end would be written.
  std::string text = program({"110"}, s);
  EXPECT_EQ(text, kHeader + "G1 X1.5 S0\nG0 X0 Y0.5\n" + kTrailer);
}

TEST(ScanWriter, EmptyCommandTextsAreWrittenAsTheyAre) {
  Settings s = exampleSettings();
  s.xCompensationMm = 0;
  // The separators stay when the texts are empty: a space after Y0 and after X1.2, and a blank
  // line in place of the laser mode.
  s.laserModeCommand = s.powerCommand = s.speedCommand = "";
  EXPECT_EQ(program({"0110"}, s), "G90\nG0 X0 Y0 \n\nM8\nG1 X1.1 S0\nX1.2 \nX2.4 S0\nG0 X0 Y0.1\n" + kTrailer);
}

// The fast path reads whole 64-bit words of a row; the reference reads one
// pixel at a time. They must agree on every raster and setting.
TEST(ScanWriter, FastPathMatchesReferenceOnRandomRasters) {
  std::mt19937 random(20261222);
  // Widths on both sides of 8, 64 and 128, where a run ends just before, at or just after the edge
  // of a byte or word.
  const std::uint32_t widths[] = {1, 2, 7, 8, 9, 63, 64, 65, 127, 128, 129, 200};
  const float dpis[] = {254, 300, 600, 1016, 1270, 2400, 96.5f};
  // A negative overscan puts the first columns at negative positions, which are cut down away from
  // zero. A negative compensation, in the next list, makes runs longer instead of shorter.
  const float overscans[] = {0, 1, 3.5f, -0.7f};
  const float compensations[] = {0, 0.04f, 0.05f, 0.1f, 0.3f, -0.05f};
  // Values other than 0, 1 and 2 scan every row but write no run; 127 and -128 are the limits of
  // the type.
  const std::int8_t yCompensations[] = {0, 1, 2, 3, -1, 127, -128};
  for (int round = 0; round < 600; ++round) {
    std::uint32_t width = widths[random() % std::size(widths)];
    std::uint32_t height = 1 + random() % 9;
    // Each pixel is lit with a chance of density in four: 0 leaves the picture dark and 4 lights
    // all of it.
    int density = static_cast<int>(random() % 5);  // sparse to nearly full
    std::vector<std::string> rows(height, std::string(width, '0'));
    for (auto& row : rows)
      for (auto& pixel : row) pixel = static_cast<int>(random() % 4) < density ? '1' : '0';
    Settings s = exampleSettings(yCompensations[random() % std::size(yCompensations)]);
    s.dpi = dpis[random() % std::size(dpis)];
    s.overscanMm = overscans[random() % std::size(overscans)];
    s.xCompensationMm = compensations[random() % std::size(compensations)];
    BinaryRaster raster = testing::rasterOf(rows);
    testing::StringProgram out;
    testing::writeMachineProgram(raster, s, out);
    const std::string context = "width " + std::to_string(width) + " height " + std::to_string(height) + " dpi " +
                                std::to_string(s.dpi) + " y " + std::to_string(s.yCompensationLines);
    ASSERT_EQ(out.text(), testing::referenceProgram(raster, s)) << context;
    // The text has just been found equal to the reference, so it can stand as the expected one for
    // the bandings.
    if (round % 4 == 0) expectEveryBandingWrites(raster, s, Options{}, out.text(), context);
  }
}

// Rows the way artwork has them: runs of any length that cross word
// boundaries, rows repeated from the one before, rows all lit or all dark.
std::vector<std::string> artworkRows(std::mt19937& random, std::uint32_t width, std::uint32_t height) {
  std::vector<std::string> rows;
  for (std::uint32_t y = 0; y < height; ++y) {
    // Of the eight kinds, 0 repeats the row before, 1 is all lit, 2 all dark, 3 has specks and 4
    // changes one pixel; the others have runs drawn up to 300 long. Repeats and near repeats
    // matter because a row of the same runs may be written as a copy of kept text, and a single
    // changed pixel must prevent that.
    const unsigned kind = random() % 8;
    // The first row has none before it to repeat, so kind 0 then falls through to a row of random
    // runs.
    if (kind == 0 && !rows.empty()) {
      rows.push_back(rows.back());
    } else if (kind == 1 || kind == 2) {
      rows.emplace_back(width, kind == 1 ? '1' : '0');
    } else {
      std::string row;
      // Neighbouring pieces may draw the same colour and join, so a run can be longer than the
      // longest piece.
      const unsigned longest = 1 + random() % (kind == 3 ? 3 : 300);  // specks or long runs
      while (row.size() < width) row.append(1 + random() % longest, random() % 2 ? '1' : '0');
      // The last piece may reach past the width and is cut off there.
      row.resize(width);
      // Sometimes a row differs from the one before in one pixel only.
      if (kind == 4 && !rows.empty()) {
        row = rows.back();
        // The two digits differ in one bit, so the exclusive or turns either into the other.
        row[random() % width] ^= '0' ^ '1';
      }
      rows.push_back(row);
    }
  }
  return rows;
}

// Wider rasters than above, every Y compensation in turn, long and empty
// power texts, and coordinates of both signs and of every size.
TEST(ScanWriter, FastPathMatchesReferenceOnArtworkLikeRasters) {
  std::mt19937 random(20261223);
  const std::uint32_t widths[] = {1, 63, 64, 65, 191, 192, 193, 511, 512, 513, 1000, 1024, 1025, 1999};
  const std::int8_t yCompensations[] = {0, 1, 2, 3, -1, 127, -128};
  // At 0.5 dpi a pixel is 50.8 mm wide; at 25400000 dpi it is a millionth of a millimetre, so that
  // about a thousand columns share each written coordinate.
  const float dpis[] = {1200, 600, 2400, 1270, 0.5f, 25400000};
  // Near 1e6 neighbouring floats lie 0.0625 apart, so columns of a fine pitch fall together there
  // too.
  const float overscans[] = {3, 0, -2.5f, 1e6f};
  // The length counts because a power text too long for the column texts is put in separately, at
  // the marks of RowText.
  const std::string powers[] = {"S1000", "", std::string(70, 'P')};
  for (int round = 0; round < 120; ++round) {
    const std::uint32_t width = widths[round % std::size(widths)];
    // Every tenth round has only one to three rows, few enough for a Y compensation to leave one
    // row or none to scan.
    const std::uint32_t height = round % 10 == 0 ? 1 + round % 3 : 1 + random() % 24;
    Settings s = exampleSettings(yCompensations[round % std::size(yCompensations)]);
    s.dpi = dpis[random() % std::size(dpis)];
    s.overscanMm = overscans[random() % std::size(overscans)];
    s.xCompensationMm = static_cast<float>(random() % 5) * 0.02f;
    s.powerCommand = powers[random() % std::size(powers)];
    BinaryRaster raster = testing::rasterOf(artworkRows(random, width, height));
    testing::StringProgram out;
    testing::writeMachineProgram(raster, s, out);
    const std::string context = "round " + std::to_string(round) + " width " + std::to_string(width) + " height " +
                                std::to_string(height) + " dpi " + std::to_string(s.dpi) + " y " +
                                std::to_string(s.yCompensationLines);
    ASSERT_EQ(out.text(), testing::referenceProgram(raster, s)) << context;
    expectEveryBandingWrites(raster, s, Options{}, out.text(), context);
  }
}

// Every combination of the options, each on rasters of several kinds, the
// fast writer against the reference's plain reading of the options.
TEST(ScanWriter, OptionsMatchTheReferenceInEveryCombination) {
  std::mt19937 random(20261224);
  const float offsets[] = {0, 0.05f, -0.013f};
  // No value and 0 are different settings: the first leaves skipping unset, the second sets it
  // with a length of zero.
  const std::optional<float> skips[] = {std::nullopt, 0.0f, 0.3f, 5.0f};
  const std::uint32_t widths[] = {1, 9, 40, 64, 65, 130};
  const std::int8_t yCompensations[] = {0, 1, 2, -1};
  const std::string powers[] = {"S1000", std::string(70, 'P')};
  int combinations = 0;
  for (int sweep = 0; sweep < 2; ++sweep)
    for (int direction = 0; direction < 2; ++direction)
      for (float offset : offsets)
        for (const std::optional<float>& skip : skips)
          for (int mirror = 0; mirror < 3; ++mirror)
            for (int negative = 0; negative < 2; ++negative)
              for (int passes = 1; passes <= 2; ++passes) {
                Options o;
                // The loops run over the numeric values of the enumerations, so a new enumerator
                // is covered only once its loop bound and the count at the end are raised.
                o.sweep = static_cast<Sweep>(sweep);
                o.direction = static_cast<Direction>(direction);
                o.reverseOffsetMm = offset;
                o.skipBlankMm = skip;
                o.mirror = static_cast<Mirror>(mirror);
                o.negative = negative;
                o.passes = passes;
                for (int round = 0; round < 3; ++round) {
                  const std::uint32_t width = widths[random() % std::size(widths)];
                  Settings s = exampleSettings(yCompensations[random() % std::size(yCompensations)]);
                  s.overscanMm = static_cast<float>(random() % 3) * 0.5f;
                  s.xCompensationMm = static_cast<float>(random() % 4) * 0.03f;
                  s.powerCommand = powers[random() % std::size(powers)];
                  const std::vector<std::string> rows = artworkRows(random, width, 1 + random() % 7);
                  BinaryRaster raster = testing::rasterOf(rows);
                  // The reference has to read the picture first: it gets mirror and negative
                  // through the options, while the fast writer expects them already carried out in
                  // the raster. After prepareRaster the reference would be given a changed
                  // picture.
                  const std::string expected = testing::referenceProgram(raster, s, o);
                  prepareRaster(raster, o);
                  testing::StringProgram out;
                  testing::writeMachineProgram(raster, s, o, out);
                  std::ostringstream context;
                  // In the message -1 stands for no skip, and the Y compensation is made an int
                  // because its 8-bit type would be printed as a character.
                  context << "sweep " << sweep << " direction " << direction << " offset " << offset << " skip "
                          << (skip ? *skip : -1) << " mirror " << mirror << " negative " << negative << " passes "
                          << passes << " width " << width << " y " << int(s.yCompensationLines);
                  ASSERT_EQ(out.text(), expected) << context.str();
                  expectEveryBandingWrites(raster, s, o, expected, context.str());
                }
                ++combinations;
              }
  // 2 sweeps * 2 directions * 3 offsets * 4 skips * 3 mirrors * 2 negatives * 2 passes = 576; the
  // three rounds of each are not counted.
  EXPECT_EQ(combinations, 576);
}

// A loaded picture may leave bits set past the last column of its scan
// lines (the padding to whole bytes and words): they are not pixels.
TEST(ScanWriter, BitsPastTheWidthAreNotPixels) {
  for (int width : {5, 8, 63, 65, 100}) {
    for (std::int8_t y : {0, 1, 2}) {
      FIBITMAP* bits = FreeImage_Allocate(width, 3, 1);
      ASSERT_NE(bits, nullptr);
      // The pitch covers the whole scan line with its padding, so the bits past the width are set
      // as well. The three lines are alike, so their order in memory has no bearing on the result.
      for (int row = 0; row < 3; ++row) std::memset(FreeImage_GetScanLine(bits, row), 0xFF, FreeImage_GetPitch(bits));
      // The holder takes over the bitmap and its deleter unloads it, so the test must not do so
      // itself.
      const BinaryRaster raster =
          BinaryRaster::over(FreeImage_GetBits(bits), FreeImage_GetPitch(bits), static_cast<std::uint32_t>(width), 3,
                             BinaryRaster::Holder(bits, [](void* b) { FreeImage_Unload(static_cast<FIBITMAP*>(b)); }));
      testing::StringProgram out;
      testing::writeMachineProgram(raster, exampleSettings(y), out);
      EXPECT_EQ(out.text(), testing::referenceProgram(raster, exampleSettings(y))) << "width " << width;
      // The reference above reads the same raster and could take padding for pixels in the same
      // way; this expected text comes from a picture built from exactly width lit pixels a row.
      EXPECT_EQ(out.text(), program(std::vector<std::string>(3, std::string(width, '1')), exampleSettings(y)));
    }
  }
}

}  // namespace
}  // namespace vemo
