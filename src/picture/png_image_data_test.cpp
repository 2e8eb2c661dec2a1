// The image data's size from a PNG header against the scan lines the test
// pictures are made of (Adam7 passes counted there by themselves), for
// every colour type and depth at sizes where passes are empty or rows end
// inside a byte; and libpng's bound on an IDAT chunk, with room for the
// image data stored whole.
#include "picture/png_image_data.h"

#include <gtest/gtest.h>

#include "support/png_builder.h"

namespace vemo::testing {
namespace {

TEST(PngImageData, CountsEveryRowOfEveryPass) {
  const std::pair<int, int> types[] = {{kPngGrey, 1},    {kPngGrey, 2},      {kPngGrey, 4},       {kPngGrey, 8},
                                       {kPngGrey, 16},   {kPngRgb, 8},       {kPngRgb, 16},       {kPngPalette, 1},
                                       {kPngPalette, 4}, {kPngGreyAlpha, 8}, {kPngGreyAlpha, 16}, {kPngRgba, 8},
                                       {kPngRgba, 16}};
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2},   {3, 5},
                                                           {5, 3}, {7, 8}, {8, 7}, {33, 17}, {100, 3}};
  for (const auto& [colour, depth] : types)
    for (const auto& [width, height] : sizes)
      for (bool interlaced : {false, true}) {
        const PngPicture picture(width, height, colour, depth);
        const PngImageData data = pngImageData(width, height, static_cast<unsigned>(depth),
                                               static_cast<unsigned>(picture.channels()), interlaced);
        const std::string stored = deflated(picture.scanLines(interlaced), 0);
        EXPECT_EQ(data.bytes, picture.scanLines(interlaced).size())
            << "type " << colour << " depth " << depth << " " << width << "x" << height
            << (interlaced ? " interlaced" : "");
        EXPECT_GE(data.longestChunk, stored.size())
            << "type " << colour << " depth " << depth << " " << width << "x" << height;
      }
}

TEST(PngImageData, BoundsChunksAsLibpngDoes) {
  // 40 x 30 grey: 30 rows of 41, and six bytes and five for each stored
  // block of at most 41 rows' worth.
  EXPECT_EQ(pngImageData(40, 30, 8, 1, false).longestChunk, 1230u + 6 + 5 * 31);
  // Samples of 16 bits count two bytes, interlacing six a row more.
  EXPECT_EQ(pngImageData(40, 30, 16, 1, true).longestChunk, 30u * 87 + 6 + 5 * 31);
  // Larger than a chunk can be: the largest.
  EXPECT_EQ(pngImageData(1000000, 1000000, 16, 4, false).longestChunk, 0x7fffffffu);
}

}  // namespace
}  // namespace vemo::testing
