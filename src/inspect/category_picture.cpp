/*
 * Keeps one byte per picture cell and raises it as ranges of places are marked, so the order of
 * the marks does not matter. The constructor fixes the scale that turns places into cells, mark
 * divides by it, and save copies the finished cells row by row into a FreeImage bitmap.
 */
#include "inspect/category_picture.h"

#include <FreeImage.h>

#include <algorithm>

#include "picture/image_library.h"

namespace vemo::inspect {

CategoryPicture::CategoryPicture(std::int64_t columns, std::int64_t rows)
    : columns_(std::max<std::int64_t>(columns, 1)), rows_(std::max<std::int64_t>(rows, 1)) {
  std::int64_t longest = std::max(columns_, rows_);
  // Rounded up, so that the longest side fits: 4001 places give (4001 + 1999) / 2000 = 3, while
  // 2000 still give 1.
  scale_ = (longest + kMostPictureSide - 1) / kMostPictureSide;
  width_ = (columns_ + scale_ - 1) / scale_;
  height_ = (rows_ + scale_ - 1) / scale_;
  cells_.assign(static_cast<std::size_t>(width_ * height_), 0);
}

void CategoryPicture::mark(std::int64_t row, std::int64_t first, std::int64_t last, std::uint8_t kind) {
  if (row < 0 || row >= rows_) return;
  first = std::max<std::int64_t>(first, 0);
  last = std::min(last, columns_ - 1);
  if (first > last) return;
  std::uint8_t* line = &cells_[static_cast<std::size_t>(row / scale_ * width_)];
  for (std::int64_t x = first / scale_; x <= last / scale_; ++x) line[x] = std::max(line[x], kind);
}

bool CategoryPicture::save(const std::string& path, const std::vector<Colour>& palette) const {
  if (!useImageLibrary()) return false;
  FIBITMAP* bitmap = imageLibrary().Allocate(static_cast<int>(width_), static_cast<int>(height_), 8, 0, 0, 0);
  if (!bitmap) return false;
  RGBQUAD* colours = imageLibrary().GetPalette(bitmap);
  // All 256 palette entries are written, so a kind beyond the palette shows black.
  for (std::size_t i = 0; i < 256; ++i) {
    Colour c = i < palette.size() ? palette[i] : Colour{0, 0, 0};
    colours[i].rgbRed = c.red;
    colours[i].rgbGreen = c.green;
    colours[i].rgbBlue = c.blue;
    colours[i].rgbReserved = 0;
  }
  for (std::int64_t y = 0; y < height_; ++y) {
    // The library counts scan lines from the bottom.
    BYTE* line = imageLibrary().GetScanLine(bitmap, static_cast<int>(height_ - 1 - y));
    std::copy_n(&cells_[static_cast<std::size_t>(y * width_)], width_, line);
  }
  bool saved = imageLibrary().Save(FIF_PNG, bitmap, path.c_str(), PNG_Z_BEST_COMPRESSION) != FALSE;
  // Reached whether or not the write succeeded, so the bitmap is freed either way.
  imageLibrary().Unload(bitmap);
  return saved;
}

}  // namespace vemo::inspect
