/*
 * Builds small TIFF files in memory, reads their layouts through tiffLayouts and compares them as
 * text. layoutsOf supplies the bytes, described turns one layout into a line, and describedAll
 * gives the lines in the order the directories were read. Comparing whole lines checks the fields,
 * the number of directories and their order at once.
 */
#include "picture/tiff_directories.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "picture/image_library.h"
#include "support/tiff_builder.h"

namespace vemo {
namespace {

using testing::tiffFileOf;
using testing::TiffPicture;

std::optional<std::vector<TiffLayout>> layoutsOf(const std::string& file) {
  EXPECT_TRUE(useImageLibrary());  // which loads the libtiff these calls use
  return tiffLayouts(
      [&file](std::uint64_t at, std::uint8_t* bytes, std::size_t size) {
        // The offset is checked first so that the subtraction cannot wrap below zero.
        if (at > file.size() || size > file.size() - at) return false;
        std::memcpy(bytes, file.data() + at, size);
        return true;
      },
      file.size());
}

// An absent tag prints as "-", so a missing sample format cannot pass for a stored number.
std::string described(const TiffLayout& l) {
  const auto text = [](const std::optional<std::uint16_t>& v) { return v ? std::to_string(*v) : std::string("-"); };
  return std::to_string(l.width) + " wide, photometric " + text(l.photometric) + ", " + text(l.bitsPerSample) +
         " bits x " + text(l.samplesPerPixel) + ", format " + text(l.sampleFormat) + ", planar " +
         std::to_string(l.planarConfig) + (l.tiled ? ", tiles " + std::to_string(l.tileWidth) : "") +
         (l.colormap ? ", colour map" : "");
}

std::vector<std::string> describedAll(const std::string& file) {
  std::vector<std::string> out;
  // A file that cannot be opened gives an empty list, which fails against any expected line.
  if (const auto layouts = layoutsOf(file))
    for (const TiffLayout& l : *layouts) out.push_back(described(l));
  return out;
}

TEST(TiffDirectories, GiveEachDirectoryTheLibraryReads) {
  const TiffPicture plain;
  // The tile is wider than the picture, 16 against 9, so the two widths cannot be mixed up
  // unnoticed.
  const TiffPicture palette{.width = 9, .photometric = 3, .bitsPerSample = 8, .planarConfig = 2, .tileSide = 16};
  const TiffPicture signedGrey{.width = 7, .bitsPerSample = 16, .samplesPerPixel = 2, .sampleFormat = 2};
  EXPECT_EQ(describedAll(tiffFileOf({plain})),
            std::vector<std::string>{"40 wide, photometric 1, 1 bits x 1, format -, planar 1"});
  EXPECT_EQ(describedAll(tiffFileOf({palette})),
            std::vector<std::string>{"9 wide, photometric 3, 8 bits x 1, format -, planar 2, tiles 16, colour map"});
  // The second directory where the first has Exif tags; a subdirectory.
  EXPECT_EQ(describedAll(tiffFileOf({TiffPicture{.exif = true}, signedGrey}, palette)),
            (std::vector<std::string>{"40 wide, photometric 1, 1 bits x 1, format -, planar 1",
                                      "7 wide, photometric 1, 16 bits x 2, format 2, planar 1",
                                      "9 wide, photometric 3, 8 bits x 1, format -, planar 2, tiles 16, colour map"}));
  // Without Exif tags the second directory is no thumbnail.
  EXPECT_EQ(describedAll(tiffFileOf({plain, signedGrey})),
            std::vector<std::string>{"40 wide, photometric 1, 1 bits x 1, format -, planar 1"});
}

TEST(TiffDirectories, AreNothingWhereLibtiffCannotOpenTheFile) {
  EXPECT_FALSE(layoutsOf(""));
  // A header alone: little-endian mark, 42, and a first directory at offset 8, which is just where
  // the file ends. The length is given because the text contains zero bytes.
  EXPECT_FALSE(layoutsOf(std::string("II*\0\x08\0\0\0", 8)));
  // Long enough for a header, but it starts with neither byte-order mark.
  EXPECT_FALSE(layoutsOf("not a picture at all"));
}

}  // namespace
}  // namespace vemo
