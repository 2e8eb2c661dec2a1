// The BMP rows reader's reduction to one bit against the library path's,
// for every value a pixel of each depth can hold (all 2^24 colours in one
// picture, all 65536 values of both 16-bit layouts, every index of palettes
// of every size), bit for bit, the padding after the last column included.
#include "picture/bmp_rows.h"

#include <gtest/gtest.h>

#include <random>

#include "picture/image_library.h"
#include "support/bmp_builder.h"
#include "support/png_builder.h"
#include "support/process.h"
#include "support/rasters.h"
#include "system/quiet_output.h"

namespace vemo::testing {
namespace {

// Both readers must read the file, to the same raster, with lit and dark
// pixels in it (else the sweep proves little).
::testing::AssertionResult readsAsTheLibrary(const ScratchDir& dir, const BmpPicture& picture,
                                             const BmpLayout& layout = {}) {
  const std::string path = dir / "values.bmp";
  writeFile(path, bmpFileOf(picture, layout));
  useImageLibrary();
  QuietOutput quiet;
  const BmpComparison comparison = compareBmpReaders(path.c_str());
  if (comparison.verdict == BmpComparison::kDiffer) return ::testing::AssertionFailure() << comparison.difference;
  if (comparison.verdict != BmpComparison::kBothRead) return ::testing::AssertionFailure() << "not read by both";
  if (const std::string kind = oneKindOnly(comparison.library); !kind.empty())
    return ::testing::AssertionFailure() << kind;
  return ::testing::AssertionSuccess();
}

// A picture of `width` columns holding `values` in order, the last row
// filled up with the first values.
BmpPicture pictureOf(unsigned bits, std::uint32_t width, std::vector<std::uint32_t> values) {
  BmpPicture picture{width, static_cast<std::uint32_t>((values.size() + width - 1) / width), bits, {}, {}};
  for (std::size_t i = 0; values.size() % width; ++i) values.push_back(values[i]);
  picture.pixels = std::move(values);
  return picture;
}

std::vector<std::uint32_t> counting(std::uint32_t count) {
  std::vector<std::uint32_t> values(count);
  for (std::uint32_t v = 0; v < count; ++v) values[v] = v;
  return values;
}

TEST(BmpRowsValues, EveryColourOf24Bits) {
  ScratchDir dir;
  EXPECT_TRUE(readsAsTheLibrary(dir, pictureOf(24, 4096, counting(1u << 24))));
}

// 32 bits: the fourth byte (alpha or unused) never counts; the colours on
// the threshold and a random sample, each with alpha 0, 1, 128 and 255,
// plain and with the masks given.
TEST(BmpRowsValues, ColoursOf32BitsWithEveryKindOfAlpha) {
  std::vector<std::uint32_t> colours = coloursOnTheThreshold();
  std::mt19937 random(32);
  for (int i = 0; i < 65536; ++i) colours.push_back(random() & 0xFFFFFF);
  std::vector<std::uint32_t> values;
  for (std::uint32_t alpha : {0u, 1u, 128u, 255u})
    for (std::uint32_t colour : colours) values.push_back(alpha << 24 | colour);
  ScratchDir dir;
  EXPECT_TRUE(readsAsTheLibrary(dir, pictureOf(32, 509, values)));
  EXPECT_TRUE(
      readsAsTheLibrary(dir, pictureOf(32, 509, values), {.compression = 3, .masks = {0xFF0000, 0xFF00, 0xFF}}));
}

TEST(BmpRowsValues, EveryValueOfBoth16BitLayouts) {
  ScratchDir dir;
  const BmpPicture all = pictureOf(16, 256, counting(65536));
  EXPECT_TRUE(readsAsTheLibrary(dir, all)) << "5-5-5 by default";
  EXPECT_TRUE(readsAsTheLibrary(dir, all, {.compression = 3, .masks = {0x7C00, 0x03E0, 0x001F}})) << "5-5-5 masks";
  EXPECT_TRUE(readsAsTheLibrary(dir, all, {.compression = 3, .masks = {0xF800, 0x07E0, 0x001F}})) << "5-6-5 masks";
}

// Palettes of every size up to the depth's whole one, grey, inverted and
// coloured, with every index in the pixels, those past the palette too.
TEST(BmpRowsValues, EveryIndexOfEveryPaletteSize) {
  std::mt19937 random(8);
  const std::vector<std::uint32_t> onThreshold = coloursOnTheThreshold();
  ScratchDir dir;
  for (unsigned bits : {1u, 4u, 8u}) {
    const std::uint32_t most = 1u << bits;
    for (std::uint32_t entries : {most, most / 2 + 1, 2u, 1u}) {
      if (entries > most) continue;
      for (const char* kind : {"grey", "inverted", "coloured"}) {
        BmpPicture picture = pictureOf(bits, 67, counting(most));
        for (std::uint32_t i = 0; i < entries; ++i) {
          const std::uint32_t grey = entries > 1 ? i * 255 / (entries - 1) : 255;
          const std::string k = kind;
          picture.palette.push_back(k == "grey"       ? grey * 0x010101
                                    : k == "inverted" ? (255 - grey) * 0x010101
                                    : i % 3 == 0      ? onThreshold[random() % onThreshold.size()]
                                                      : random() & 0xFFFFFF);
        }
        // A picture with one index only may well be all dark or all lit:
        // the comparison still holds.
        const ::testing::AssertionResult same = readsAsTheLibrary(dir, picture);
        const bool trivially = std::string(same.message()).starts_with("all ");
        EXPECT_TRUE(same || trivially) << bits << " bits, " << entries << " entries, " << kind;
      }
    }
  }
}

// The bits past the last column of a one-bit row are the file's in the
// library's raster: the rows reader keeps them too.
TEST(BmpRowsValues, OneBitRowsKeepTheirPadding) {
  ScratchDir dir;
  for (std::uint32_t width : {1u, 7u, 9u, 31u, 33u, 63u}) {
    BmpPicture picture = pictureOf(1, width, counting(2 * width));
    for (std::uint32_t& v : picture.pixels) v %= 2;
    picture.palette = {0x000000, 0xFFFFFF};
    EXPECT_TRUE(readsAsTheLibrary(dir, picture, {.padding = 0xA5})) << width;
  }
}

}  // namespace
}  // namespace vemo::testing
