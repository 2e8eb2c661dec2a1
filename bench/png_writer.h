// A PNG file written one row at a time with libpng, with the settings the
// image library's own PNG writer uses by default (libpng's compression and
// filters, the resolution as pHYs), so that a picture of any size can be
// made without holding it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vemo::bench {

class PngWriter {
 public:
  enum Layout { kOneBit, kGrey, kRgb };  // grey of one bit, grey of 8 bits, 8 bits a colour

  // Writes to `path` + ".partial" until finish() puts the file in place.
  PngWriter(const std::string& path, std::uint32_t width, std::uint32_t height, Layout layout, unsigned dotsPerMetre);
  ~PngWriter();
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;

  Layout layout() const { return layout_; }
  // One row, top row first: (width + 7) / 8 bytes (most significant bit
  // leftmost, 1 lit), width bytes or 3 x width bytes (red, green, blue).
  void row(const std::uint8_t* bytes);
  void finish();

 private:
  std::string path_;
  Layout layout_;
  std::FILE* file_ = nullptr;
  void* png_ = nullptr;
  void* info_ = nullptr;
};

}  // namespace vemo::bench
