// The one-bit picture that the scan reads: row 0 is the top row as
// displayed, column 0 the left edge, 1 is lit.
//
// It is memory of its own, or rows that a reader holds (the image
// library's one-bit image, kept as it is) laid out the same way: rows are
// scan lines of whole 32-bit words, bits stored most significant first.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace vemo {

class BinaryRaster {
 public:
  // What holds the rows of a raster over a reader's memory, released with
  // the raster.
  using Holder = std::unique_ptr<void, void (*)(void*)>;

  BinaryRaster() = default;  // 0 x 0
  BinaryRaster(BinaryRaster&& other) noexcept { *this = std::move(other); }
  BinaryRaster& operator=(BinaryRaster&& other) noexcept;
  // The rows at `base`, `pitch` bytes apart, which `holder` keeps.
  static BinaryRaster over(std::uint8_t* base, std::size_t pitch, std::uint32_t width, std::uint32_t height,
                           Holder holder);
  // A dark raster of its own memory, for a reader that fills the rows
  // itself; nothing when there is no memory for it. Its pages are taken only
  // as rows are written.
  static std::optional<BinaryRaster> blank(std::uint32_t width, std::uint32_t height);

  // Row y's bytes, (width + 31) / 32 * 4 of them.
  std::uint8_t* line(std::uint32_t y) { return base_ + static_cast<std::size_t>(y) * pitch_; }
  const std::uint8_t* line(std::uint32_t y) const { return base_ + static_cast<std::size_t>(y) * pitch_; }
  std::size_t pitch() const { return pitch_; }

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  bool empty() const { return width_ == 0 || height_ == 0; }

  // Row y as 64-bit words, column 0 in the most significant bit of word 0;
  // bits past the last column are 0. `words` must hold wordsPerRow().
  void rowWords(std::uint32_t y, std::uint64_t* words) const;
  // The same for the columns lit in each of `rows` (one to three rows).
  void litInAll(std::initializer_list<std::uint32_t> rows, std::uint64_t* words) const;
  // Asks for row y to be brought into the cache ahead of its reading: the
  // scan would otherwise wait for every line of it.
  void prefetchRow(std::uint32_t y) const;
  std::size_t wordsPerRow() const { return (static_cast<std::size_t>(width_) + 63) / 64; }

  // The board as a bottom layer or a resist needs it: left and right
  // swapped, top and bottom swapped, lit and dark swapped.
  void mirrorColumns();
  void mirrorRows();
  void invert();

  void release();

 private:
  struct Unmap {
    Unmap() : bytes(0) {}
    explicit Unmap(std::size_t size) : bytes(size) {}
    void operator()(std::uint8_t* memory) const;
    std::size_t bytes;
  };
  // Row y from words laid out as rowWords gives them.
  void storeRow(std::uint32_t y, const std::uint64_t* words, std::size_t bytes);

  Holder held_{nullptr, nullptr};
  std::unique_ptr<std::uint8_t, Unmap> own_;
  std::uint8_t* base_ = nullptr;
  std::size_t pitch_ = 0;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
};

}  // namespace vemo
