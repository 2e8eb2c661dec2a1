/*
 * Holds a one-bit FreeImage bitmap and hands out its rows as 64-bit words with column 0 in the top
 * bit. Whole rows are read through litInAll, which ANDs the rows asked for and clears the bits
 * past the width. Mirroring and inverting change the bitmap in place; mirrorColumns reads with
 * rowWords and writes back with storeRow. Width and height are taken once at construction and go
 * to zero on release.
 */
#include "engrave/binary_raster.h"

#include <FreeImage.h>

#include <cstring>

#include "engrave/bits.h"

namespace vemo {

void BinaryRaster::Unload::operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }

// Takes over the bitmap, which Unload later frees. Null is accepted, and its size is then not
// asked for.
BinaryRaster::BinaryRaster(FIBITMAP* oneBit) : bitmap_(oneBit) {
  if (oneBit) {
    width_ = FreeImage_GetWidth(oneBit);
    height_ = FreeImage_GetHeight(oneBit);
  }
}

// False means there is no bitmap or the library refused the position, so value must not be used
// then.
bool BinaryRaster::pixel(std::uint32_t x, std::uint32_t y, std::uint8_t& value) const {
  if (!bitmap_) return false;
  return FreeImage_GetPixelIndex(bitmap_.get(), x, y, &value) != FALSE;
}

void BinaryRaster::rowWords(std::uint32_t y, std::uint64_t* words) const { litInAll({y}, words); }

namespace {

// Scan lines are read eight bytes at a time; a word's bytes come in
// memory order, so that the AND of the rows needs no reordering, and one
// byte swap puts column 0 in the top bit.
template <std::size_t count>
void andLines(const BYTE* const* lines, std::size_t bytes, std::uint64_t* words) {
  const std::size_t full = bytes / 8;
  for (std::size_t i = 0; i < full; ++i) {
    // All ones leaves the first row unchanged in the AND.
    std::uint64_t all = ~std::uint64_t{0};
    for (std::size_t k = 0; k < count; ++k) {
      std::uint64_t part;
      std::memcpy(&part, lines[k] + 8 * i, 8);
      all &= part;
    }
    words[i] = __builtin_bswap64(all);
  }
  if (const std::size_t rest = bytes - 8 * full) {
    std::uint64_t all = ~std::uint64_t{0};
    for (std::size_t k = 0; k < count; ++k) {
      // Bytes beyond the line stay zero. With 3 bytes left, the swap on a little-endian machine
      // puts them in bits 63 to 40.
      std::uint64_t part = 0;
      std::memcpy(&part, lines[k] + 8 * full, rest);  // no reading past the line
      all &= part;
    }
    words[full] = __builtin_bswap64(all);
  }
}

}  // namespace

void BinaryRaster::litInAll(std::initializer_list<std::uint32_t> rows, std::uint64_t* words) const {
  const std::size_t count = wordsPerRow();
  if (count == 0) return;
  // The list must name one to three rows: there is room for three, and the default case reads
  // three.
  const BYTE* lines[3];
  std::size_t lineCount = 0;
  for (std::uint32_t y : rows) lines[lineCount++] = FreeImage_GetScanLine(bitmap_.get(), static_cast<int>(y));
  // Rounded up: 70 columns take 9 bytes, so andLines fills one whole word and a second from one
  // byte, of which the mask below keeps the top 6 bits.
  const std::size_t bytes = (static_cast<std::size_t>(width_) + 7) / 8;
  // With the row count as a template argument, the inner loop's length is fixed at compile time.
  switch (lineCount) {
    case 1: andLines<1>(lines, bytes, words); break;
    case 2: andLines<2>(lines, bytes, words); break;
    default: andLines<3>(lines, bytes, words); break;
  }
  // The last byte's bits past the width are not pixels.
  if (unsigned tail = width_ % 64) words[count - 1] &= ~std::uint64_t{0} << (64 - tail);
}

// Only a hint to the processor, one per 64 bytes. Rows past the end are ignored, so a caller may
// ask ahead without checking.
void BinaryRaster::prefetchRow(std::uint32_t y) const {
  if (!bitmap_ || y >= height_) return;
  const BYTE* line = FreeImage_GetScanLine(bitmap_.get(), static_cast<int>(y));
  const std::size_t bytes = (static_cast<std::size_t>(width_) + 7) / 8;
  for (std::size_t at = 0; at < bytes; at += 64) __builtin_prefetch(line + at);
}

void BinaryRaster::mirrorColumns() {
  const std::size_t words = wordsPerRow();
  std::vector<std::uint64_t> row(words), mirrored(words);
  const std::size_t bytes = (static_cast<std::size_t>(width_) + 7) / 8;
  // For 10 columns this is 54: column 0 goes from bit 63 to bit 0 when reversed, then up to bit
  // 54, the place of column 9.
  const unsigned shift = static_cast<unsigned>(words * 64 - width_);  // padding bits at the end of the row
  for (std::uint32_t y = 0; y < height_; ++y) {
    rowWords(y, row.data());
    // Reversing all the row's bits puts the padding first; shifting it out
    // puts column 0 where column width - 1 was.
    for (std::size_t i = 0; i < words; ++i) mirrored[words - 1 - i] = reverseBits(row[i]);
    // A shift of 0 must be skipped, since shifting a word right by 64 is undefined. Going upwards,
    // each step reads a next word that is still unshifted.
    if (shift > 0)
      for (std::size_t i = 0; i < words; ++i)
        mirrored[i] = mirrored[i] << shift | (i + 1 < words ? mirrored[i + 1] >> (64 - shift) : 0);
    storeRow(y, mirrored.data(), bytes);
  }
}

void BinaryRaster::mirrorRows() {
  const std::size_t pitch = FreeImage_GetPitch(bitmap_.get());
  std::vector<BYTE> swap(pitch);
  // At height 0 bottom wraps to the largest value, so the height is tested too. An odd middle row
  // stays where it is.
  for (std::uint32_t top = 0, bottom = height_ - 1; top < bottom && height_ > 0; ++top, --bottom) {
    BYTE* a = FreeImage_GetScanLine(bitmap_.get(), static_cast<int>(top));
    BYTE* b = FreeImage_GetScanLine(bitmap_.get(), static_cast<int>(bottom));
    std::memcpy(swap.data(), a, pitch);
    std::memcpy(a, b, pitch);
    std::memcpy(b, swap.data(), pitch);
  }
}

void BinaryRaster::invert() {
  const std::size_t bytes = (static_cast<std::size_t>(width_) + 7) / 8;
  for (std::uint32_t y = 0; y < height_; ++y) {
    BYTE* line = FreeImage_GetScanLine(bitmap_.get(), static_cast<int>(y));
    // Padding bits in the last byte flip as well; litInAll masks them off when the row is read.
    for (std::size_t i = 0; i < bytes; ++i) line[i] = static_cast<BYTE>(~line[i]);
  }
}

void BinaryRaster::storeRow(std::uint32_t y, const std::uint64_t* words, std::size_t bytes) {
  BYTE* line = FreeImage_GetScanLine(bitmap_.get(), static_cast<int>(y));
  // Undoes the byte swap of andLines: byte 0 is the top of word 0, and byte 9 is words[1] shifted
  // right by 48.
  for (std::size_t i = 0; i < bytes; ++i) line[i] = static_cast<BYTE>(words[i / 8] >> (56 - 8 * (i % 8)));
}

// With the size at zero, loops over the rows do nothing and prefetchRow returns early.
void BinaryRaster::release() {
  bitmap_.reset();
  width_ = height_ = 0;
}

}  // namespace vemo
