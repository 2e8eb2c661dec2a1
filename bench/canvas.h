// An 8-bit grey picture drawn with antialiased shapes, the way artwork of a
// board comes out of a renderer: copper is 255 on a black ground, and the
// edges carry the fraction of each pixel that a shape covers.
//
// A canvas may hold a band of a larger picture: rows `top` to top + height
// - 1 of it. Shapes are given in the coordinates of the whole picture and
// land on the band's rows only, with the same values as on a canvas of the
// whole picture, so that a large picture can be drawn band by band.
#pragma once

#include <cstdint>
#include <vector>

namespace vemo::bench {

class Canvas {
 public:
  Canvas(std::uint32_t width, std::uint32_t height, std::uint32_t top = 0)
      : width_(width), height_(height), top_(top), grey_(std::size_t{width} * height) {}

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::uint32_t top() const { return top_; }
  // The band's row y (0 is its first row, the picture's row `top`).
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
  // Pixel x of the picture's row y, which lies in the band.
  void apply(std::uint32_t x, std::uint32_t y, double coverage, Mode mode);

  std::uint32_t width_;
  std::uint32_t height_;
  std::uint32_t top_;
  std::vector<std::uint8_t> grey_;
};

}  // namespace vemo::bench
