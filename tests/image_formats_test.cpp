// Pictures of every kind through the whole converter: the raster it burns
// must be the picture's lit pixels, top row first.
#include <gtest/gtest.h>

#include <functional>

#include "support/images.h"
#include "support/process.h"
#include "support/rasters.h"
#include "support/scan_reference.h"
#include "support/transcript.h"

namespace vemo::testing {
namespace {

// The in-process twin of the Vemo.cfg text the tests write; referenceProgram works from this one
// and the converter from the other, so a value changed here must change there too. Fields not set
// keep their defaults, which have to agree with the "0" entries of that text.
Settings settings254() {
  Settings s;
  s.dpi = 254;  // one pixel is 0.1 mm
  s.overscanMm = 1;
  s.laserModeCommand = "M4";
  s.powerCommand = "S1000";
  s.speedCommand = "F1200";
  return s;
}

// Builds the output expected before the image report, for a run with the settings of settings254.
// Cutting at the last dot gives the destination name, so deep-colour.png becomes deep-colour.nc; a
// name without a dot would be kept whole, because substr accepts npos as a length.
std::string consoleUpToImage(const std::string& file) {
  std::string base = file.substr(0, file.rfind('.'));
  return consoleLines({"PCB raster to G-code converter", "", "Reading parameters file Vemo.cfg",
                       "Source file is " + file, "Destination file is " + base + ".nc", "DPI= 254", "Overscan= 1mm",
                       "X compensation =  0mm", "Y compensation =  0 line", "Laser mode is M4",
                       "Power command is S1000", "Speed command is F1200"});
}

// Writes 16-bit grey samples, given top row first, as a PNG. The width comes from the first row,
// so there must be at least one row, and a longer row further down would be copied past the end of
// its scan line.
bool saveGrey16(const std::string& path, const std::vector<std::vector<std::uint16_t>>& rows) {
  int width = static_cast<int>(rows[0].size()), height = static_cast<int>(rows.size());
  FIBITMAP* bitmap = FreeImage_AllocateT(FIT_UINT16, width, height, 16);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<std::uint16_t*>(FreeImage_GetScanLine(bitmap, height - 1 - y));
    std::copy(rows[y].begin(), rows[y].end(), line);
  }
  bool saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), 0) != FALSE;
  // The bitmap is owned here and is released whether or not the save succeeded; the result was
  // taken beforehand.
  FreeImage_Unload(bitmap);
  return saved;
}

// A picture of another sample type: 48-bit colour or floating-point grey,
// with `value(x, y)` giving each sample.
template <typename Sample, typename Fill>
bool saveTyped(const std::string& path, FREE_IMAGE_FORMAT format, FREE_IMAGE_TYPE type, int bpp, int width, int height,
               Fill fill) {
  // The sample type, `type` and `bpp` must describe the same layout, because the scan lines are
  // reinterpreted as Sample below: FIRGB16, for example, is three 16-bit words and goes with
  // FIT_RGB16 and 48. The compiler cannot check this match.
  FIBITMAP* bitmap = FreeImage_AllocateT(type, width, height, bpp);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<Sample*>(FreeImage_GetScanLine(bitmap, height - 1 - y));
    // The callback writes the sample through a reference and returns nothing; y counts from the
    // top, as in the expected rasters.
    for (int x = 0; x < width; ++x) fill(line[x], x, y);
  }
  bool saved = FreeImage_Save(format, bitmap, path.c_str(), 0) != FALSE;
  FreeImage_Unload(bitmap);
  return saved;
}

// Left half white, right half black. The division rounds down, so an odd width of 5 would give 2
// white columns; the 16-wide JPEG case gets 8 of each.
GreyRows halves(std::size_t width, std::size_t height) {
  GreyRows rows(height, std::vector<std::uint8_t>(width, 0));
  for (auto& row : rows) std::fill(row.begin(), row.begin() + static_cast<long>(width / 2), 255);
  return rows;
}

// One row of the table below: how to make a picture and what the converter must then say and
// write. An empty `lit` marks a case that must stop, and this decides how `report` is read: a
// stopping case holds bare text, to which the test adds the line ending, while a successful one
// holds complete lines.
struct ImageCase {
  // Also becomes the gtest name suffix, so it has to be unique in the table and made of letters,
  // digits and underscores only.
  const char* name;
  std::string file;
  // Receives the full path in the scratch directory and returns whether the picture is ready. The
  // missing-file case creates nothing and still returns true, so that the test goes on to run the
  // converter.
  std::function<bool(const std::string&)> make;
  std::vector<std::string> lit;  // expected raster; empty when the run stops
  std::string report;            // the image report's size lines, or the stop message
  std::string err = "";          // standard error: the stop's cause
};

// Test names say enough; no byte dumps of the case in the listings.
void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

// Carries no state of its own; it only gives the test access to its ImageCase. The leading :: is
// needed because, inside namespace vemo, plain `testing` finds vemo::testing and not gtest's
// namespace.
class ImageFormats : public ::testing::TestWithParam<ImageCase> {};

// Makes the picture, runs the converter on it, then checks standard error, exit status, console
// text and the program file. The expected program is computed from `lit`, not from the picture, so
// a decoding or threshold mistake shows up as a difference in the G-code.
TEST_P(ImageFormats, BurnsTheLitPixels) {
  const ImageCase& c = GetParam();
  ScratchDir dir;
  // These values must stay equal to settings254 and to the lines in consoleUpToImage, or every
  // case fails at once.
  writeFile(dir / "Vemo.cfg", settingsText({"", "", "254", "1", "0", "0", "M4", "S1000", "F1200"}));
  ASSERT_TRUE(c.make(dir / c.file)) << "cannot make the picture";
  RunResult run = runVemo(dir.path(), {c.file});
  std::string nc = dir / (c.file.substr(0, c.file.rfind('.')) + ".nc");
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(run.status, c.lit.empty() ? 1 : 0);
  if (c.lit.empty()) {
    EXPECT_EQ(run.out, consoleUpToImage(c.file) + consoleLines({c.report}));
    // A run that stops must not leave a program behind, not even an empty one.
    EXPECT_FALSE(fileExists(nc));
    return;
  }
  EXPECT_EQ(run.out, consoleUpToImage(c.file) + c.report +
                         consoleLines({"Image loaded successfully", "Converting to G-code", "Conversion done!", "",
                                       "Press any key to exit"}));
  EXPECT_EQ(readFile(nc), referenceProgram(testing::rasterOf(c.lit), settings254()));
}

// The sizes in each case follow from 0.1 mm pixels and 1 mm of overscan at both ends: 4 * 2 pixels
// are 0.4 * 0.2 mm, and 2.4 * 0.2 mm with overscan. The first case pins the threshold from both
// sides: 126 stays dark and 127 burns, so 126, 127, 127, 126 gives 0110.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ImageFormats,
    ::testing::Values(
        ImageCase{"GreyPngThreshold127", "grey.png",
                  [](const std::string& p) { return saveGrey(p, FIF_PNG, {{126, 127, 127, 126}, {0, 255, 255, 255}}); },
                  {"0110", "0111"}, imageSizes("4 * 2", " 0.4 * 0.2", " 2.4 * 0.2")},
        ImageCase{"ColourPngByLuminance", "colour.png",
                  [](const std::string& p) { return saveColour(p, FIF_PNG, {{0, 255, 100, 200}, {200, 100, 255, 0}}, 40); },
                  {"0101", "1010"}, imageSizes("4 * 2", " 0.4 * 0.2", " 2.4 * 0.2")},
        // A one-bit picture burns its stored 1 bits, whatever colour its
        // palette gives them.
        ImageCase{"OneBitPngWhiteFirstPaletteKeepsStoredBits", "inverted.png",
                  [](const std::string& p) { return saveWhiteFirstPalettePng(p, {"1100", "0011", "1001"}); },
                  {"1100", "0011", "1001"}, imageSizes("4 * 3", " 0.4 * 0.3", " 2.4 * 0.3")},
        ImageCase{"OneBitBmpWhiteFirstPaletteKeepsStoredBits", "inverted.bmp",
                  [](const std::string& p) { return saveOneBit(p, FIF_BMP, {"1100", "0011", "1001", "1111"}, true); },
                  {"1100", "0011", "1001", "1111"}, imageSizes("4 * 4", " 0.4 * 0.4", " 2.4 * 0.4")},
        ImageCase{"GreyJpeg", "board.jpg", [](const std::string& p) { return saveGrey(p, FIF_JPEG, halves(16, 8)); },
                  std::vector<std::string>(8, "1111111100000000"), imageSizes("16 * 8", " 1.6 * 0.8", " 3.6 * 0.8")},
        ImageCase{"GreyBmp", "board.bmp",
                  [](const std::string& p) { return saveGrey(p, FIF_BMP, {{0, 200, 200, 0, 255}}); }, {"01101"},
                  imageSizes("5 * 1", " 0.5 * 0.1", " 2.5 * 0.1")},
        ImageCase{"GreyTiff", "board.tif",
                  [](const std::string& p) { return saveGrey(p, FIF_TIFF, {{255, 0}, {0, 255}}); }, {"10", "01"},
                  imageSizes("2 * 2", " 0.2 * 0.2", " 2.2 * 0.2")},
        ImageCase{"Gif", "board.gif",
                  [](const std::string& p) { return saveGrey(p, FIF_GIF, {{255, 255, 0}, {0, 127, 126}}); },
                  {"110", "010"}, imageSizes("3 * 2", " 0.3 * 0.2", " 2.3 * 0.2")},
        // Sixteen-bit samples count by their top 8 bits.
        ImageCase{"Grey16BitPng", "deep.png",
                  [](const std::string& p) { return saveGrey16(p, {{0x7F00, 0x7EFF, 0xFFFF, 0}}); }, {"1010"},
                  imageSizes("4 * 1", " 0.4 * 0.1", " 2.4 * 0.1")},
        ImageCase{"Colour48BitPng", "deep-colour.png",
                  [](const std::string& p) {
                    // All three channels are equal, so the luminance weights do not matter. The
                    // top bytes are 0xFF, 0x7E and 0x80, or 255, 126 and 128; only the middle one
                    // is below 127, which gives 101.
                    return saveTyped<FIRGB16>(p, FIF_PNG, FIT_RGB16, 48, 3, 1, [](FIRGB16& px, int x, int) {
                      const WORD level = x == 0 ? 0xFFFF : x == 1 ? 0x7E00 : 0x8000;
                      px = FIRGB16{level, level, level};
                    });
                  },
                  {"101"}, imageSizes("3 * 1", " 0.3 * 0.1", " 2.3 * 0.1")},
        // Floating-point samples are scaled from the darkest to the lightest.
        ImageCase{"FloatTiff", "float.tif",
                  [](const std::string& p) {
                    // The samples already span 0 to 1, so 0.2 lands near 51 of 255 and 0.9 near
                    // 230: the first and third pixels burn.
                    return saveTyped<float>(p, FIF_TIFF, FIT_FLOAT, 32, 4, 1, [](float& px, int x, int) {
                      const float levels[] = {1.0f, 0.2f, 0.9f, 0.0f};
                      px = levels[x];
                    });
                  },
                  {"1010"}, imageSizes("4 * 1", " 0.4 * 0.1", " 2.4 * 0.1")},
        ImageCase{"FloatColourTiff", "float-colour.tif",
                  [](const std::string& p) {
                    // Equal channels again keep the weights out of it. Even with 0.8 stretched to
                    // full white, 0.1 would reach only about 32 of 255, so the middle pixel alone
                    // burns.
                    return saveTyped<FIRGBF>(p, FIF_TIFF, FIT_RGBF, 96, 3, 1, [](FIRGBF& px, int x, int) {
                      const float levels[] = {0.0f, 0.8f, 0.1f};
                      px = FIRGBF{levels[x], levels[x], levels[x]};
                    });
                  },
                  {"010"}, imageSizes("3 * 1", " 0.3 * 0.1", " 2.3 * 0.1")},
        // The contents decide the format, not the extension.
        ImageCase{"PngNamedBmp", "actually-png.bmp",
                  [](const std::string& p) { return saveGrey(p, FIF_PNG, {{255, 0, 255}}); }, {"101"},
                  imageSizes("3 * 1", " 0.3 * 0.1", " 2.3 * 0.1")},
        // Wireless bitmaps have no signature: the extension names the format.
        ImageCase{"WbmpKnownByItsExtensionOnly", "board.wbmp",
                  [](const std::string& p) { return saveOneBit(p, FIF_WBMP, {"10110", "01001"}, false); },
                  {"10110", "01001"}, imageSizes("5 * 2", " 0.5 * 0.2", " 2.5 * 0.2")},
        ImageCase{"TextWithImageExtension", "notes.png",
                  [](const std::string& p) {
                    // The contents match no picture format but the extension does, so this stops
                    // as a failed read; the garbage case below has neither and stops as an unknown
                    // format.
                    writeFile(p, "not a picture at all\n");
                    return true;
                  },
                  {}, "Failed to read in the image", "vemo: notes.png: damaged or cut short\n"},
        ImageCase{"GarbageWithUnknownExtension", "garbage.xyz",
                  [](const std::string& p) {
                    // The length is 3 control bytes, 9 characters of " garbage " and 2 high bytes,
                    // 14 in all. It must follow any edit of the literal, since a larger count
                    // would read beyond it.
                    writeFile(p, std::string("\x01\x02\x03 garbage \xff\xfe", 14));
                    return true;
                  },
                  {}, "Image format unknown", "vemo: garbage.xyz: not a picture format the image library knows\n"},
        ImageCase{"MissingFile", "absent.png", [](const std::string&) { return true; }, {},
                  "Failed to read in the image", "vemo: absent.png: No such file or directory\n"}),
    [](const ::testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

// The expected program is typed out instead of coming from referenceProgram, so it also guards
// against a mistake shared by converter and reference. In the top row, 0110, the lit run starts
// after 1 mm of overscan and one pixel, at X1.1, and ends two pixels later at X1.3; the head goes
// on with S0 to X2.4, the full scan width.
TEST(ImageReport, GreyPngMachineProgramByHand) {
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", settingsText({"", "", "254", "1", "0", "0", "M4", "S1000", "F1200"}));
  ASSERT_TRUE(saveGrey(dir / "grey.png", FIF_PNG, {{126, 127, 127, 126}, {0, 255, 255, 255}}));
  runVemo(dir.path(), {"grey.png"});
  EXPECT_EQ(readFile(dir / "grey.nc"),
            "G90\nG0 X0 Y0 F1200\nM4\nM8\n"
            "G1 X1.1 S0\nX1.3 S1000\nX2.4 S0\nG0 X0 Y0.1\n"
            "G1 X1.1 S0\nX1.2 S1000\nX2.4 S0\nG0 X0 Y0.2\n"
            "M5\nM9\nM2\n");
}

// The size in hundredths of a millimetre is rounded half up from an
// extended-precision quotient.
TEST(ImageReport, SizesInMillimetres) {
  // In the first case 1000 / 600 * 25.4 gives 42.33, and 5 mm of overscan on both sides makes
  // 52.33; trailing zeros are dropped, so 25.40 prints as 25.4. In the last case the height, 1 /
  // 1016 * 2540, is 2.5 and does round up, to 0.03.
  const struct {
    unsigned width, height;
    const char *dpi, *overscan, *expected;
  } cases[] = {
      {1000, 600, "600", "5",
       "Engraving area (without overscan) is 42.33 * 25.4 mm.\r\n"
       "Total scan area (with overscan) is 52.33 * 25.4 mm.\r\n"},
      {8, 1, "254", "1",
       "Engraving area (without overscan) is 0.8 * 0.1 mm.\r\n"
       "Total scan area (with overscan) is 2.8 * 0.1 mm.\r\n"},
      // 23 / 1016 * 2540 is 57.5 exactly; the extended quotient lies below
      // it (double precision would round up to 0.58).
      {23, 1, "1016", "0",
       "Engraving area (without overscan) is 0.57 * 0.03 mm.\r\n"
       "Total scan area (with overscan) is 0.57 * 0.03 mm.\r\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    writeFile(dir / "Vemo.cfg", settingsText({"", "", c.dpi, c.overscan, "0", "0", "M4", "S1", "F1"}));
    // An all-black picture is enough, because only its dimensions enter the report being checked.
    ASSERT_TRUE(saveGrey(dir / "b.png", FIF_PNG, GreyRows(c.height, std::vector<std::uint8_t>(c.width, 0))));
    RunResult run = runVemo(dir.path(), {"b.png"});
    // Both size lines are searched for as one string, so they must be adjacent and in this order;
    // the full output is printed when they are not found.
    EXPECT_NE(run.out.find(c.expected), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace vemo::testing

namespace vemo::testing {
namespace {

// A 2 x 1 grey TIFF with a private tag the decoder does not know, which
// makes it warn; the warning must not reach the console or standard error.
std::string tiffWithUnknownTag() {
  // Little-endian byte-order mark, then the number 42 as two bytes, '*' and zero. The zero is
  // appended separately because building a string from a literal stops at the first NUL.
  std::string t = "II*";
  t += '\0';
  // Both writers put the low byte first, as the II mark promises: u16(258) appends 2, then 1.
  auto u16 = [&t](unsigned v) { t += static_cast<char>(v & 0xFF), t += static_cast<char>(v >> 8); };
  auto u32 = [&u16](unsigned v) { u16(v & 0xFFFF), u16(v >> 16); };
  u32(8);  // first directory right after the header
  // Must equal the number of entry calls below, because the directory's count and the pixel offset
  // both depend on it.
  const unsigned entries = 10;
  // Header 8, entry count 2, ten entries of 12 bytes and the 4-byte link to the next directory:
  // the pixels start at byte 134.
  const unsigned pixelsAt = 8 + 2 + entries * 12 + 4;
  u16(entries);
  // Type 3 is a 16-bit value and type 4 a 32-bit one. Writing either through u32 works because, in
  // little-endian order, a short value lands in the first two bytes of the 4-byte field, where
  // TIFF expects it. Entries have to be in ascending tag order.
  auto entry = [&](unsigned tag, unsigned type, unsigned count, unsigned value) {
    u16(tag), u16(type), u32(count), u32(value);
  };
  entry(256, 3, 1, 2);         // width
  entry(257, 3, 1, 1);         // height
  entry(258, 3, 1, 8);         // bits per sample
  entry(259, 3, 1, 1);         // no compression
  entry(262, 3, 1, 1);         // black is zero
  entry(273, 4, 1, pixelsAt);  // strip offset
  entry(277, 3, 1, 1);         // samples per pixel
  entry(278, 3, 1, 1);         // rows per strip
  entry(279, 4, 1, 2);         // strip byte count
  entry(65000, 3, 1, 7);       // private, unknown
  // A zero link ends the chain of directories.
  u32(0);
  // The strip's two pixels, white then black, which is why the test expects the raster 10.
  t += '\xff';
  t += '\x00';
  return t;
}

// The tagged file must convert like an ordinary picture. Standard output is compared whole, so a
// library warning printed anywhere in it would fail the test, just as one on standard error would.
TEST(ImageLibrary, DiagnosticsStayOffTheConsole) {
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", settingsText({"", "", "254", "1", "0", "0", "M4", "S1000", "F1200"}));
  writeFile(dir / "tagged.tif", tiffWithUnknownTag());
  RunResult run = runVemo(dir.path(), {"tagged.tif"});
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, consoleUpToImage("tagged.tif") + imageSizes("2 * 1", " 0.2 * 0.1", " 2.2 * 0.1") +
                         consoleLines({"Image loaded successfully", "Converting to G-code", "Conversion done!", "",
                                       "Press any key to exit"}));
  EXPECT_EQ(readFile(dir / "tagged.nc"), referenceProgram(testing::rasterOf({"10"}), settings254()));
}

}  // namespace
}  // namespace vemo::testing
