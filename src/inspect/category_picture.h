// A picture of a few kinds of pixel, saved as a palette PNG.
//
// Pictures of very large programs are drawn scaled down by a whole factor,
// so that no side exceeds kMostPictureSide: each pixel of the picture then
// stands for a square of places and shows the highest kind among them (the
// kinds are numbered so that what must not be missed is highest).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vemo::inspect {

inline constexpr std::int64_t kMostPictureSide = 2000;

struct Colour {
  std::uint8_t red, green, blue;
  bool operator==(const Colour&) const = default;
};

class CategoryPicture {
 public:
  // A picture of `columns` by `rows` places, row 0 at the top.
  CategoryPicture(std::int64_t columns, std::int64_t rows);

  std::int64_t scale() const { return scale_; }
  std::int64_t width() const { return width_; }
  std::int64_t height() const { return height_; }

  // Raises places `first` to `last` of row `row` (places beyond the picture
  // are left out) to at least `kind`.
  void mark(std::int64_t row, std::int64_t first, std::int64_t last, std::uint8_t kind);
  std::uint8_t at(std::int64_t x, std::int64_t y) const { return cells_[static_cast<std::size_t>(y * width_ + x)]; }

  // Writes an 8-bit palette PNG, kind k in colour palette[k].
  bool save(const std::string& path, const std::vector<Colour>& palette) const;

 private:
  std::int64_t columns_, rows_, scale_, width_, height_;
  std::vector<std::uint8_t> cells_;
};

}  // namespace vemo::inspect
