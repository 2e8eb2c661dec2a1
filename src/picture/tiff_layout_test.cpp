#include "picture/tiff_layout.h"

#include <gtest/gtest.h>
#include <tiff.h>

#include <string>

namespace vemo {
namespace {

struct Sampled {
  std::uint16_t photometric, bits, samples;
};

TiffLayout layout(Sampled s, std::uint32_t width = 37) {
  TiffLayout l;
  l.width = width;
  l.photometric = s.photometric, l.bitsPerSample = s.bits, l.samplesPerPixel = s.samples;
  l.colormap = s.photometric == PHOTOMETRIC_PALETTE;
  return l;
}
TiffLayout planes(TiffLayout l) { return l.planarConfig = PLANARCONFIG_SEPARATE, l; }
TiffLayout tiles(TiffLayout l, std::uint32_t side = 16) { return l.tiled = true, l.tileWidth = side, l; }
TiffLayout format(TiffLayout l, std::uint16_t f) { return l.sampleFormat = f, l; }

constexpr std::uint16_t kWhite = PHOTOMETRIC_MINISWHITE, kBlack = PHOTOMETRIC_MINISBLACK, kRgb = PHOTOMETRIC_RGB,
                        kPalette = PHOTOMETRIC_PALETTE, kCmyk = PHOTOMETRIC_SEPARATED;
constexpr std::uint16_t kSigned = SAMPLEFORMAT_INT, kFloat = SAMPLEFORMAT_IEEEFP;

struct Case {
  std::string name;
  TiffLayout layout;
  bool within;
};

class LibraryTiffLayouts : public ::testing::TestWithParam<Case> {};

TEST_P(LibraryTiffLayouts, AreReadWithinTheLibrarysMemoryOrNot) {
  EXPECT_EQ(libraryReadsWithin(GetParam().layout), GetParam().within);
}

std::vector<Case> cases() {
  TiffLayout noColourMap = layout({kPalette, 8, 1});
  noColourMap.colormap = false;
  TiffLayout missingTags;  // the library's defaults: one white-is-zero bit
  missingTags.width = 37;
  return {
      // What writers write.
      {"OneBitWhiteIsZero", layout({kWhite, 1, 1}), true},
      {"OneBitBlackIsZeroTiled", tiles(layout({kBlack, 1, 1})), true},
      {"FourBitGrey", layout({kBlack, 4, 1}), true},
      {"EightBitGrey", layout({kBlack, 8, 1}), true},
      {"EightBitGreyInOnePlane", planes(layout({kBlack, 8, 1})), true},
      {"SixteenBitGrey", layout({kBlack, 16, 1}), true},
      {"FloatGrey", format(layout({kBlack, 32, 1}), kFloat), true},
      {"DoubleGrey", format(layout({kBlack, 64, 1}), kFloat), true},
      {"GreyAndAlpha", layout({kBlack, 8, 2}), true},
      {"GreyAndAlphaInPlanes", planes(layout({kBlack, 8, 2})), true},
      {"OneBitPalette", layout({kPalette, 1, 1}), true},
      {"FourBitPalette", layout({kPalette, 4, 1}), true},
      {"EightBitPalette", layout({kPalette, 8, 1}), true},
      {"PaletteAndAlpha", layout({kPalette, 8, 2}), true},
      {"Rgb", layout({kRgb, 8, 3}), true},
      {"RgbInPlanes", planes(layout({kRgb, 8, 3})), true},
      {"RgbTiled", tiles(layout({kRgb, 8, 3})), true},
      {"Rgba", layout({kRgb, 8, 4}), true},
      {"SixteenBitRgb", layout({kRgb, 16, 3}), true},
      {"SixteenBitRgba", layout({kRgb, 16, 4}), true},
      {"FloatRgb", format(layout({kRgb, 32, 3}), kFloat), true},
      {"Cmyk", layout({kCmyk, 8, 4}), true},
      {"CmykInPlanes", planes(layout({kCmyk, 8, 4})), true},
      {"CmykAndAlpha", layout({kCmyk, 8, 5}), true},
      {"SixteenBitCmyk", layout({kCmyk, 16, 4}), true},
      {"YCbCr", layout({PHOTOMETRIC_YCBCR, 8, 3}), true},
      {"CieLab", layout({PHOTOMETRIC_CIELAB, 8, 3}), true},
      {"NoPixelTagsAtAll", missingTags, true},
      // Refused by the library itself.
      {"TwoBitGrey", layout({kBlack, 2, 1}), true},
      {"OneBitRgb", layout({kRgb, 1, 3}), true},
      {"FortyBitPixels", layout({kRgb, 8, 5}), true},
      {"OneBitInTwoSamples", layout({kBlack, 1, 2}), true},
      {"TiledInPlanes", tiles(planes(layout({kRgb, 8, 3}))), true},
      {"NoWidth", layout({kBlack, 1, 24}, 0), true},
      // One-bit samples beyond the first, in a picture of four bits or
      // less: the library copies each pixel as zero bytes, and stops at
      // its assertion.
      {"OneBitInTwentyFourSamples", layout({kBlack, 1, 24}), false},
      {"OneBitInEightSamples", layout({kWhite, 1, 8}), false},
      {"OneBitInSixteenSamplesTiled", tiles(layout({kBlack, 1, 16})), false},
      // Samples of less than a byte in planes of their own, even a single one.
      {"OneBitInOnePlane", planes(layout({kBlack, 1, 1})), false},
      {"FourBitInTwoPlanes", planes(layout({kWhite, 4, 2})), false},
      // A palette filled into a picture without one, or larger than it.
      {"FourBitPaletteInFourSamples", layout({kPalette, 4, 4}), false},
      {"SignedPaletteAndAlpha", format(layout({kPalette, 8, 2}), kSigned), false},
      {"FloatPaletteInFourSamples", format(layout({kPalette, 8, 4}), kFloat), false},
      {"PaletteWithoutItsColourMap", noColourMap, false},
      // Tile rows longer than the picture's row.
      {"TiledSixSixteenBitSamples", tiles(layout({kRgb, 16, 6})), false},
      {"TiledRgbOfTwoSamples", tiles(layout({kRgb, 8, 2})), false},
      {"TiledFloatGreyAndAlpha", tiles(format(layout({kBlack, 32, 2}), kFloat)), false},
      {"TilesOfNoWidth", tiles(layout({kBlack, 8, 1}), 0), false},
      // CMYK samples of more than two bytes in the picture.
      {"HalfFloatCmyk", format(layout({kCmyk, 16, 3}), kFloat), false},
      {"FloatCmyk", format(layout({kCmyk, 32, 4}), kFloat), false},
      {"TwoSampleCmykInPlanes", planes(layout({kCmyk, 8, 2})), false},
      // Pixels copied past the end of the file's row, or written past the
      // end of the picture's.
      {"RgbOfTwoSamples", layout({kRgb, 8, 2}), false},
      {"FourBitGreyInSixSamples", layout({kBlack, 4, 6}), false},
      {"HalfFloatGreyInThreeSamples", format(layout({kBlack, 16, 3}), kFloat), false},
      {"FloatGreyAndAlphaInPlanes", planes(format(layout({kBlack, 32, 2}), kFloat)), false},
      {"EightFloatBytesCmykInPlanes", planes(format(layout({kCmyk, 8, 8}), kFloat)), false},
      // The same two samples in rows of a width whose padding covers the
      // last pixel's overreach.
      {"RgbOfTwoSamplesFortyWide", layout({kRgb, 8, 2}, 40), true},
  };
}

INSTANTIATE_TEST_SUITE_P(, LibraryTiffLayouts, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace vemo
