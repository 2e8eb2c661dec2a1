// An 8-bit grey picture drawn with antialiased shapes, the way artwork of a
// board comes out of a renderer: copper is 255 on a black ground, and the
// edges carry the fraction of each pixel that a shape covers.
#pragma once

#include <cstdint>
#include <vector>

namespace vemo::bench {

class Canvas {
 public:
  Canvas(std::uint32_t width, std::uint32_t height) : width_(width), height_(height), grey_(std::size_t{width} * height) {}

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  // Row 0 is the top row.
  const std::uint8_t* row(std::uint32_t y) const { return &grey_[std::size_t{y} * width_]; }

  // Paint raises pixels to the covered fraction of full brightness; carve
  // lowers them to the uncovered fraction (clearances and drill holes).
  enum class Mode { kPaint, kCarve };

  // All points within `radius` of the segment a-b (a round-ended track; a
  // pad or a hole when a = b). Coordinates are pixels, (0, 0) the top left
  // corner of the picture.
  void capsule(double ax, double ay, double bx, double by, double radius, Mode mode);
  // The axis-aligned rectangle [x0, x1] x [y0, y1].
  void rectangle(double x0, double y0, double x1, double y1, Mode mode);

 private:
  void apply(std::uint32_t x, std::uint32_t y, double coverage, Mode mode);

  std::uint32_t width_;
  std::uint32_t height_;
  std::vector<std::uint8_t> grey_;
};

}  // namespace vemo::bench
