#include "raster/binary_raster.h"

#include <algorithm>
#include <cstring>

#include "raster/bits.h"
#include "system/fresh_pages.h"
#include "system/large_page_watch.h"

namespace vemo {

void BinaryRaster::Unmap::operator()(std::uint8_t* memory) const { unmapPages({memory, bytes}); }

BinaryRaster BinaryRaster::over(std::uint8_t* base, std::size_t pitch, std::uint32_t width, std::uint32_t height,
                                Holder holder) {
  BinaryRaster raster;
  raster.held_ = std::move(holder);
  raster.base_ = base;
  raster.pitch_ = pitch;
  raster.width_ = width;
  raster.height_ = height;
  return raster;
}

BinaryRaster& BinaryRaster::operator=(BinaryRaster&& other) noexcept {
  held_ = std::move(other.held_);
  own_ = std::move(other.own_);
  base_ = other.base_;
  pitch_ = other.pitch_;
  width_ = other.width_;
  height_ = other.height_;
  other.base_ = nullptr;
  other.pitch_ = 0;
  other.width_ = other.height_ = 0;
  return *this;
}

std::optional<BinaryRaster> BinaryRaster::blank(std::uint32_t width, std::uint32_t height) {
  BinaryRaster raster;
  raster.pitch_ = (static_cast<std::size_t>(width) + 31) / 32 * 4;
  const std::size_t bytes = std::max<std::size_t>(raster.pitch_ * height, 1);
  // Zero pages of the system's, taken as rows are written (ahead of the
  // reader by the page filler, or by a reader that watches them); in large
  // pages where the system offers them (a fraction of the page faults). A
  // raster too small to be watched is taken whole at once: the reader
  // writes every page anyway.
  const FreshPages pages = mapFreshPages(bytes, kSmallestWatchedBytes);
  if (!pages.base) return std::nullopt;
  raster.own_ = std::unique_ptr<std::uint8_t, Unmap>(static_cast<std::uint8_t*>(pages.base), Unmap{pages.mapped});
  raster.base_ = raster.own_.get();
  raster.width_ = width;
  raster.height_ = height;
  return raster;
}

void BinaryRaster::rowWords(std::uint32_t y, std::uint64_t* words) const { litInAll({y}, words); }

namespace {

// Scan lines are read eight bytes at a time; a word's bytes come in
// memory order, so that the AND of the rows needs no reordering, and one
// byte swap puts column 0 in the top bit.
template <std::size_t count>
void andLines(const std::uint8_t* const* lines, std::size_t bytes, std::uint64_t* words) {
  const std::size_t full = bytes / 8;
  for (std::size_t i = 0; i < full; ++i) {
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
  const std::uint8_t* lines[3];
  std::size_t lineCount = 0;
  for (std::uint32_t y : rows) lines[lineCount++] = line(y);
  const std::size_t bytes = (static_cast<std::size_t>(width_) + 7) / 8;
  switch (lineCount) {
    case 1:
      andLines<1>(lines, bytes, words);
      break;
    case 2:
      andLines<2>(lines, bytes, words);
      break;
    default:
      andLines<3>(lines, bytes, words);
      break;
  }
  // The last byte's bits past the width are not pixels.
  if (unsigned tail = width_ % 64) words[count - 1] &= ~std::uint64_t{0} << (64 - tail);
}

void BinaryRaster::prefetchRow(std::uint32_t y) const {
  if (!base_ || y >= height_) return;
  const std::uint8_t* bytes = line(y);
  const std::size_t size = (static_cast<std::size_t>(width_) + 7) / 8;
  for (std::size_t at = 0; at < size; at += 64) __builtin_prefetch(bytes + at);
}

void BinaryRaster::mirrorColumns() {
  const std::size_t words = wordsPerRow();
  std::vector<std::uint64_t> row(words), mirrored(words);
  const std::size_t bytes = (static_cast<std::size_t>(width_) + 7) / 8;
  const unsigned shift = static_cast<unsigned>(words * 64 - width_);  // padding bits at the end of the row
  for (std::uint32_t y = 0; y < height_; ++y) {
    rowWords(y, row.data());
    // Reversing all the row's bits puts the padding first; shifting it out
    // puts column 0 where column width - 1 was.
    for (std::size_t i = 0; i < words; ++i) mirrored[words - 1 - i] = reverseBits(row[i]);
    if (shift > 0)
      for (std::size_t i = 0; i < words; ++i)
        mirrored[i] = mirrored[i] << shift | (i + 1 < words ? mirrored[i + 1] >> (64 - shift) : 0);
    storeRow(y, mirrored.data(), bytes);
  }
}

void BinaryRaster::mirrorRows() {
  std::vector<std::uint8_t> swap(pitch_);
  for (std::uint32_t top = 0, bottom = height_ - 1; top < bottom && height_ > 0; ++top, --bottom) {
    std::memcpy(swap.data(), line(top), pitch_);
    std::memcpy(line(top), line(bottom), pitch_);
    std::memcpy(line(bottom), swap.data(), pitch_);
  }
}

void BinaryRaster::invert() {
  const std::size_t bytes = (static_cast<std::size_t>(width_) + 7) / 8;
  for (std::uint32_t y = 0; y < height_; ++y) {
    std::uint8_t* row = line(y);
    for (std::size_t i = 0; i < bytes; ++i) row[i] = static_cast<std::uint8_t>(~row[i]);
  }
}

void BinaryRaster::storeRow(std::uint32_t y, const std::uint64_t* words, std::size_t bytes) {
  std::uint8_t* row = line(y);
  for (std::size_t i = 0; i < bytes; ++i) row[i] = static_cast<std::uint8_t>(words[i / 8] >> (56 - 8 * (i % 8)));
}

void BinaryRaster::release() {
  held_.reset();
  own_.reset();
  base_ = nullptr;
  pitch_ = 0;
  width_ = height_ = 0;
}

}  // namespace vemo
