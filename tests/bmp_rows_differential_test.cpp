// BMP files of every layout, plain and odd, whole and cut short, through
// the rows reader, through the library path and through the system's
// reading: the rows reader takes exactly the plain layouts of whole files,
// reads them to the library's raster, and the system decides every file as
// the library does.
#include <gtest/gtest.h>

#include <iostream>
#include <random>

#include "picture/bmp_rows.h"
#include "picture/image_library.h"
#include "picture/image_reader.h"
#include "picture/library_reader.h"
#include "support/bmp_builder.h"
#include "support/process.h"
#include "support/rasters.h"
#include "system/quiet_output.h"

namespace vemo::testing {
namespace {

struct BmpVariant {
  std::string name;
  std::string bytes;
  bool rowsReaderTakes;  // a plain layout, the whole file there
};

BmpPicture randomPicture(unsigned bits, std::uint32_t width, std::uint32_t height, std::mt19937& random) {
  BmpPicture picture{width, height, bits, {}, {}};
  const std::uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) picture.pixels.push_back(random() & mask);
  if (bits <= 8)
    for (std::uint32_t i = 0; i < (1u << bits); ++i) picture.palette.push_back(random() & 0xFFFFFF);
  return picture;
}

std::string depthName(unsigned bits) { return std::to_string(bits) + "-bit "; }

void addSizes(std::vector<BmpVariant>& variants, std::mt19937& random) {
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes = {
      {1, 1},  {1, 5},  {5, 1},  {7, 3},  {8, 2},   {9, 2},   {31, 2},  {32, 2},
      {33, 2}, {63, 2}, {64, 2}, {65, 2}, {127, 3}, {128, 3}, {129, 3}, {300, 40}};
  for (unsigned bits : {1u, 4u, 8u, 16u, 24u, 32u})
    for (auto [w, h] : sizes)
      variants.push_back({depthName(bits) + std::to_string(w) + " x " + std::to_string(h),
                          bmpFileOf(randomPicture(bits, w, h, random)), true});
}

void addHeaders(std::vector<BmpVariant>& variants, std::mt19937& random) {
  for (unsigned bits : {1u, 8u, 24u}) {
    const BmpPicture picture = randomPicture(bits, 37, 5, random);
    for (std::uint32_t size : {12u, 40u, 52u, 56u, 64u, 108u, 124u})
      variants.push_back({depthName(bits) + "header of " + std::to_string(size) + " bytes",
                          bmpFileOf(picture, {.headerSize = size}), size == 40});
    variants.push_back({depthName(bits) + "top-down", bmpFileOf(picture, {.topDown = true}), false});
    for (std::uint16_t planes : {0, 2})
      variants.push_back(
          {depthName(bits) + std::to_string(planes) + " planes", bmpFileOf(picture, {.planes = planes}), false});
    for (std::uint32_t said : {0u, 1u, 1u << 30}) {
      std::string wrongSize = bmpFileOf(picture);
      wrongSize.replace(2, 4, std::string(reinterpret_cast<const char*>(&said), 4));
      variants.push_back({depthName(bits) + "file size said to be " + std::to_string(said), wrongSize, true});
    }
    variants.push_back({depthName(bits) + "row padding of 0xFF", bmpFileOf(picture, {.padding = 0xFF}), true});
    for (std::size_t extra : {1u, 100u})
      variants.push_back({depthName(bits) + std::to_string(extra) + " bytes after the rows",
                          bmpFileOf(picture, {.after = std::string(extra, '\x5A')}), true});
    for (std::uint32_t gap : {1u, 3u, 100u})
      variants.push_back({depthName(bits) + "rows " + std::to_string(gap) + " bytes after the palette",
                          bmpFileOf(picture, {.gap = gap}), true});
    const std::uint32_t start = 14 + 40 + static_cast<std::uint32_t>(4 * picture.palette.size());
    for (std::uint32_t at : {0u, 14u, start - 4, start + 1, 1u << 30})
      variants.push_back({depthName(bits) + "rows said to start at " + std::to_string(at),
                          bmpFileOf(picture, {.pixelsAt = at}), false});
  }
}

void addCompressions(std::vector<BmpVariant>& variants, std::mt19937& random) {
  struct Case {
    unsigned bits;
    std::uint32_t compression;
    std::array<std::uint32_t, 3> masks;
    bool takes;
  };
  const std::vector<Case> cases = {
      {16, 3, {0x7C00, 0x03E0, 0x001F}, true},
      {16, 3, {0xF800, 0x07E0, 0x001F}, true},
      {16, 3, {0x0F00, 0x00F0, 0x000F}, false},
      {16, 3, {0x001F, 0x03E0, 0x7C00}, false},
      {32, 3, {0xFF0000, 0xFF00, 0xFF}, true},
      {32, 3, {0xFF, 0xFF00, 0xFF0000}, false},
      {32, 3, {0xFF000000, 0xFF0000, 0xFF00}, false},
      {24, 3, {0xFF0000, 0xFF00, 0xFF}, false},
      {8, 1, {}, false},
      {4, 2, {}, false},
      {8, 4, {}, false},
      {8, 5, {}, false},
      {32, 6, {}, false},
      {8, 7, {}, false},
  };
  for (const Case& c : cases) {
    const BmpPicture picture = randomPicture(c.bits, 29, 4, random);
    char name[96];
    std::snprintf(name, sizeof name, "compression %u, masks %X %X %X", c.compression, c.masks[0], c.masks[1],
                  c.masks[2]);
    variants.push_back(
        {depthName(c.bits) + name, bmpFileOf(picture, {.compression = c.compression, .masks = c.masks}), c.takes});
  }
}

void addPaletteSizes(std::vector<BmpVariant>& variants, std::mt19937& random) {
  for (unsigned bits : {1u, 4u, 8u}) {
    BmpPicture picture = randomPicture(bits, 23, 3, random);
    const std::uint32_t most = 1u << bits;
    variants.push_back(
        {depthName(bits) + "whole palette, 0 colours said", bmpFileOf(picture, {.coloursUsed = 0}), true});
    variants.push_back({depthName(bits) + "more colours said than the depth has",
                        bmpFileOf(picture, {.coloursUsed = most + 1}), false});
    variants.push_back(
        {depthName(bits) + "no palette, 0 colours said",
         bmpFileOf(BmpPicture{picture.width, picture.height, bits, {}, picture.pixels}, {.coloursUsed = 0}), false});
    picture.palette.resize(most / 2 + 1);
    variants.push_back({depthName(bits) + "short palette", bmpFileOf(picture), true});
  }
  // Deeper pictures may carry a palette too (a hint for displays): the rows
  // still start where the header says.
  for (unsigned bits : {16u, 24u, 32u}) {
    BmpPicture picture = randomPicture(bits, 23, 3, random);
    for (std::uint32_t i = 0; i < 256; ++i) picture.palette.push_back(random() & 0xFFFFFF);
    variants.push_back({depthName(bits) + "with a palette of 256", bmpFileOf(picture), true});
    variants.push_back(
        {depthName(bits) + "with a palette, 0 colours said", bmpFileOf(picture, {.coloursUsed = 0}), true});
  }
}

// Every cut of small files, some hundred of larger ones: never the rows
// reader's, always decided as the library decides.
void addCuts(std::vector<BmpVariant>& variants, std::mt19937& random) {
  for (unsigned bits : {1u, 4u, 8u, 16u, 24u, 32u}) {
    const std::string small = bmpFileOf(randomPicture(bits, 5, 3, random));
    for (std::size_t size = 0; size < small.size(); ++size)
      variants.push_back({depthName(bits) + "small cut to " + std::to_string(size), small.substr(0, size), false});
    const std::string large = bmpFileOf(randomPicture(bits, 301, 97, random));
    for (std::size_t size = 0; size < large.size(); size += large.size() / 97 + 1)
      variants.push_back({depthName(bits) + "large cut to " + std::to_string(size), large.substr(0, size), false});
    variants.push_back({depthName(bits) + "large one byte short", large.substr(0, large.size() - 1), false});
  }
  // A header claiming an enormous picture, without its rows.
  std::string enormous = bmpFileOf(randomPicture(24, 1, 1, random));
  for (std::size_t at : {18u, 22u}) enormous.replace(at, 4, std::string("\x30\x75\0\0", 4));  // 30000
  variants.push_back({"30000 x 30000 header alone", enormous, false});
}

std::vector<BmpVariant> bmpVariants() {
  std::mt19937 random(2026);
  std::vector<BmpVariant> variants;
  addSizes(variants, random);
  addHeaders(variants, random);
  addCompressions(variants, random);
  addPaletteSizes(variants, random);
  addCuts(variants, random);
  return variants;
}

TEST(BmpRowsDifferential, EveryVariantReadsAsTheLibraryReadsIt) {
  const std::vector<BmpVariant> variants = bmpVariants();
  ScratchDir dir;
  const std::string path = dir / "variant.bmp";
  useImageLibrary();
  unsigned taken = 0, refused = 0, failures = 0;
  for (const BmpVariant& variant : variants) {
    writeFile(path, variant.bytes);
    auto [comparison, system] = [&] {
      QuietOutput quiet;  // as long as the readers run: failures are reported below
      BmpComparison c = compareBmpReaders(path.c_str());
      return std::pair{std::move(c), readBinaryRaster(path, {})};
    }();
    std::string problem = comparison.difference;
    const bool tookIt = comparison.verdict == BmpComparison::kBothRead;
    if (problem.empty() && tookIt != variant.rowsReaderTakes)
      problem = tookIt ? "the rows reader takes it" : "the rows reader leaves it to the library";
    if (problem.empty() && (system.outcome == RasterReading::kRead) != comparison.libraryRead)
      problem = "readBinaryRaster decides otherwise than the library";
    if (problem.empty() && comparison.libraryRead) problem = rasterDifference(system.raster, comparison.library);
    taken += tookIt;
    refused += !comparison.libraryRead;
    if (problem.empty()) continue;
    if (++failures <= 25) ADD_FAILURE() << variant.name << ": " << problem;
  }
  std::cout << "BMP variants: " << variants.size() << ", read by the rows reader " << taken
            << ", refused by the library " << refused << ", failures " << failures << std::endl;
  EXPECT_EQ(failures, 0u);
}

}  // namespace
}  // namespace vemo::testing
