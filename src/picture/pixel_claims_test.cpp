/*
 * Checks leastFileBytes against headers built in memory, so no picture file is needed and no image
 * library function is called. Small builders lay out the binary BMP, Targa and Sun headers, while
 * netpbm and PFM heads are written as text. One test runs them all through a table. Sizes given as
 * a sum show the header first and the pixel bytes after it, so an entry can be checked by hand.
 */
#include "picture/pixel_claims.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace vemo {
namespace {

// Restates the largest value that leastFileBytes returns for claims no file can meet; the constant
// behind it is private to its source file.
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();

// Low byte first, dropping whatever lies above the asked width: le(0x1234, 2) gives 0x34, 0x12.
// `bytes` must not exceed 8, or the shift would pass the width of the value.
std::string le(std::uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
  return out;
}
std::string be32(std::uint32_t value) {
  std::string out;
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
  return out;
}

// The file header and a Windows info header of `infoSize` bytes.
std::string bmpHead(std::int32_t width, std::int32_t height, unsigned bits, std::uint32_t compression = 0,
                    std::uint32_t infoSize = 40) {
  // The file size field stays zero because the parser does not read it.
  std::string h = "BM" + le(0, 4) + le(0, 4) + le(14 + infoSize, 4) + le(infoSize, 4);
  // A negative height goes through its 32-bit pattern: -7 is stored as 0xFFFFFFF9, which the
  // parser reads back as signed.
  h += le(static_cast<std::uint32_t>(width), 4) + le(static_cast<std::uint32_t>(height), 4) + le(1, 2) + le(bits, 2);
  // The fields from the header size to the compression take 20 bytes, and zeros fill the rest up
  // to infoSize. An infoSize below 20 would wrap in the subtraction.
  h += le(compression, 4) + std::string(infoSize - 20, '\0');
  return h;
}
std::string os2CoreHead(unsigned width, unsigned height, unsigned bits) {
  // Dimensions have 16 bits in this layout. The result is 26 bytes long, exactly the least the
  // parser accepts.
  return "BM" + le(0, 8) + le(26, 4) + le(12, 4) + le(width, 2) + le(height, 2) + le(1, 2) + le(bits, 2);
}
std::string targaHead(unsigned type, unsigned width, unsigned height, unsigned bits) {
  // The length argument is needed: from "\0\0" alone the string would come out empty and shift
  // every later field. Width lands at offset 12, bits at 16, and the whole is 18 bytes.
  return std::string("\0\0", 2) + static_cast<char>(type) + std::string(9, '\0') + le(width, 2) + le(height, 2) +
         static_cast<char>(bits) + '\0';
}
std::string sunHead(std::uint32_t width, std::uint32_t height, std::uint32_t depth, std::uint32_t type) {
  // Eight big-endian words make 32 bytes. The fifth, zero here, is not read by the parser.
  return be32(0x59a66a95) + be32(width) + be32(height) + be32(depth) + be32(0) + be32(type) + be32(0) + be32(0);
}

// `head` is a std::string because the binary headers contain zero bytes, and an empty `least` says
// that no claim is expected.
struct Claim {
  const char* name;
  FREE_IMAGE_FORMAT format;
  std::string head;
  std::optional<std::uint64_t> least;
};

TEST(PixelClaims, LeastFileSizeFollowsFromTheHeader) {
  // The 65536 x 65536 picture takes 3 times 2^32 bytes, whose low 32 bits are all zero. The claim
  // beyond 64 bits is top-down, so it reaches kNever through saturation and not through the 4 GiB
  // rule.
  const Claim cases[] = {
      // Rows padded to four bytes: 3 pixels of 24 bits take 12.
      {"bmp 24 bits bottom-up", FIF_BMP, bmpHead(3, 2, 24), 54 + 2 * 12},
      {"bmp 1 bit", FIF_BMP, bmpHead(33, 5, 1), 54 + 5 * 8},
      {"bmp 4 bits", FIF_BMP, bmpHead(9, 3, 4), 54 + 3 * 8},
      {"bmp 8 bits top-down", FIF_BMP, bmpHead(5, -7, 8), 54 + 7 * 8},
      {"bmp 16 bits bit fields", FIF_BMP, bmpHead(3, 3, 16, 3), 54 + 3 * 8},
      {"bmp 32 bits alpha bit fields, fifth header", FIF_BMP, bmpHead(2, 2, 32, 6, 124), 14 + 124 + 2 * 8},
      {"bmp OS/2 core header", FIF_BMP, os2CoreHead(4, 4, 24), 26 + 4 * 12},
      {"bmp OS/2 header, uncompressed", FIF_BMP, bmpHead(4, 1, 8, 0, 64), 14 + 64 + 4},
      // 65537 rows of 65536 bytes: the library's one read of them would ask
      // for 65536 bytes. Stored top-down, it reads them a row at a time.
      {"bmp bottom-up rows of 4 GiB and more", FIF_BMP, bmpHead(16384, 65537, 32), kNever},
      {"bmp 24 bits 65536 x 65536", FIF_BMP, bmpHead(65536, 65536, 24), kNever},
      {"bmp top-down rows of 4 GiB", FIF_BMP, bmpHead(16384, -65537, 32), 54 + 65537ull * 65536},
      {"bmp claim beyond 64 bits", FIF_BMP, bmpHead(0x7FFFFFFF, -0x7FFFFFFF, 65535), kNever},
      {"bmp run-length packets", FIF_BMP, bmpHead(100, 100, 8, 1), std::nullopt},
      {"bmp OS/2 Huffman coding", FIF_BMP, bmpHead(100, 100, 1, 3, 64), std::nullopt},
      {"bmp JPEG inside", FIF_BMP, bmpHead(100, 100, 0, 4), std::nullopt},
      {"bmp header cut", FIF_BMP, bmpHead(3, 2, 24).substr(0, 30), std::nullopt},
      {"bmp no width", FIF_BMP, bmpHead(0, 2, 24), std::nullopt},
      {"pgm binary, a comment", FIF_PGMRAW, "P5\n# made by hand\n100 100\n255\n", 10000},
      {"pgm binary, 16-bit samples", FIF_PGMRAW, "P5 100 100 65535\n", 20000},
      {"ppm binary", FIF_PPMRAW, "P6\n20000 20000\n255\n", 1200000000},
      {"pbm binary, whole bytes a row", FIF_PBMRAW, "P4\n13 2\n", 4},
      {"pbm plain", FIF_PBM, "P1\n3 3\n", 9},
      {"ppm plain, under another format's name", FIF_PBM, "P3\n2 2\n255\n", 12},
      {"pgm max value 0", FIF_PGMRAW, "P5\n2 2\n0\n", std::nullopt},
      {"pgm header cut in a number", FIF_PGMRAW, "P5\n100 10", std::nullopt},
      {"pgm header cut in a comment", FIF_PGMRAW, "P5\n# no end", std::nullopt},
      {"pgm number beyond 64 bits", FIF_PGMRAW, "P5\n99999999999999999999999 2\n255\n", kNever},
      {"pfm colour", FIF_PFM, "PF\n10 10\n-1.0\n", 1200},
      {"pfm grey", FIF_PFM, "Pf\n10 10\n-1.0\n", 400},
      {"targa true colour", FIF_TARGA, targaHead(2, 20000, 20000, 32), 18 + 1600000000ull},
      {"targa grey, 15 bits a pixel", FIF_TARGA, targaHead(3, 3, 3, 15), 18 + 18},
      {"targa run-length packets", FIF_TARGA, targaHead(10, 20000, 20000, 32), std::nullopt},
      {"sun raster, rows of whole bytes", FIF_RAS, sunHead(5, 4, 1, 1), 32 + 4},
      {"sun raster 24 bits", FIF_RAS, sunHead(20000, 20000, 24, 1), 32 + 1200000000ull},
      {"sun raster byte-encoded", FIF_RAS, sunHead(20000, 20000, 24, 2), std::nullopt},
      {"another format", FIF_PNG, "\x89PNG\r\n\x1a\n", std::nullopt},
  };
  // EXPECT_EQ lets the remaining entries run after a mismatch. Optionals are compared, so a
  // missing claim differs from a claim of zero bytes.
  for (const Claim& c : cases) EXPECT_EQ(leastFileBytes(c.format, c.head), c.least) << c.name;
}

}  // namespace
}  // namespace vemo
