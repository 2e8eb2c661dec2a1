// The rows readers are chosen by a file's first bytes, before the library
// is opened: the choice must be the format the library itself finds in the
// file, whatever follows those bytes and whatever the file is called.
#include "picture/image_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "picture/image_library.h"
#include "picture/picture_file.h"
#include "support/images.h"
#include "support/process.h"

namespace vemo::testing {
namespace {

std::string randomBytes(std::mt19937& random, std::size_t size) {
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// What may follow the first bytes: nothing, the rest of a real picture of
// either kind, other formats' signatures, and random bytes of many lengths.
std::vector<std::string> tails() {
  std::vector<std::string> tails = {"",
                                    "\0",
                                    "\x89PNG",
                                    "GIF89a",
                                    "\xFF\xD8\xFF",
                                    "II*\0",
                                    "MM\0*",
                                    "P5 1 1 255 ",
                                    std::string(64, '\0'),
                                    std::string(64, '\xFF')};
  const std::string png = encodedPicture(FIF_PNG, 8, 0), bmp = encodedPicture(FIF_BMP, 8, 0);
  tails.push_back(png.substr(8));
  tails.push_back(bmp.substr(2));
  std::mt19937 random(12);
  for (std::size_t size : {1, 2, 12, 14, 40, 54, 200, 4000})
    for (int k = 0; k < 8; ++k) tails.push_back(randomBytes(random, size));
  return tails;
}

TEST(RowsReaderChoice, IsTheFormatTheLibraryFinds) {
  ASSERT_TRUE(useImageLibrary());
  ScratchDir dir;
  struct Head {
    std::string bytes;
    FREE_IMAGE_FORMAT format;
  };
  const Head heads[] = {{"\x89PNG\r\n\x1a\n", FIF_PNG}, {"BM", FIF_BMP}};
  int checked = 0;
  for (const Head& head : heads)
    for (const std::string& tail : tails())
      for (const char* name : {"board.png", "board.bmp", "board.tga", "board.jpg", "board"}) {
        const std::string path = dir / name;
        writeFile(path, head.bytes + tail);
        PictureFile file(path);
        ASSERT_TRUE(file.regular());
        EXPECT_EQ(file.detectFormat(path), head.format)
            << name << " starting " << head.bytes << ", " << tail.size() << " bytes after";
        ++checked;
      }
  EXPECT_GT(checked, 500);
}

// The size is told as soon as a rows reader starts on the rows, so that the
// column texts and the row workers can be made meanwhile; the library path tells nothing (its
// tables are made after it).
TEST(RasterSize, IsToldByTheRowsReaders) {
  ASSERT_TRUE(useImageLibrary());
  ScratchDir dir;
  struct Case {
    const char* name;
    FREE_IMAGE_FORMAT format;
    int bitsPerPixel;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> told;
  };
  const Case cases[] = {
      {"board.png", FIF_PNG, 8, {{57, 31}}}, {"board.bmp", FIF_BMP, 24, {{57, 31}}}, {"board.tga", FIF_TARGA, 24, {}}};
  for (const Case& c : cases) {
    const std::string path = dir / c.name;
    writeFile(path, encodedPicture(c.format, c.bitsPerPixel, 0, 57, 31));
    std::vector<std::pair<std::uint32_t, std::uint32_t>> told;
    const RasterReading reading = readBinaryRaster(
        path, {}, [&told](std::uint32_t width, std::uint32_t height) { told.emplace_back(width, height); });
    ASSERT_EQ(reading.outcome, RasterReading::kRead) << c.name;
    EXPECT_EQ(reading.raster.width(), 57u) << c.name;
    EXPECT_EQ(told, c.told) << c.name;
  }
}

}  // namespace
}  // namespace vemo::testing
