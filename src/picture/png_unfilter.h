// The PNG filters undone ahead of libpng. The image library's decoder
// undoes the Paeth filter byte by byte, a long chain of steps for every
// byte; most of a circuit board's rows are flat, though, and wherever the
// row above does not change from one pixel to the next, the Paeth
// predictor is the pixel to the left: there sixteen bytes are undone at
// once, as a running sum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vemo {

// Undoes filter `type` (1 to 4: Sub, Up, Average, Paeth) of the `bytes`
// bytes of `row`, against `above`, the row above with its filter undone
// (zeros above the first row); `bpp` is the filter's pixel size in bytes,
// 1 to 8.
void unfilterRow(unsigned type, std::uint8_t* row, const std::uint8_t* above, std::size_t bytes, unsigned bpp);

// The rows of a picture that is not interlaced, each a filter byte and
// `rowBytes` bytes, undone piece by piece as they are inflated.
class RowsUnfilter {
 public:
  RowsUnfilter(std::size_t rowBytes, unsigned bpp);

  // The bytes a row takes, with its filter byte.
  std::size_t rowSize() const { return above_.size() + 1; }

  // Undoes the filters of the whole rows of `data`, which begins at a
  // row's filter byte, in place, and sets their filter bytes to 0 (None).
  // A filter byte past 4, or a row cut short, and every byte after it
  // stay as they are, for good: libpng reads them as they came.
  void undo(std::uint8_t* data, std::size_t size);

 private:
  std::vector<std::uint8_t> above_;  // the last row undone
  unsigned bpp_;
  bool stopped_ = false;
};

}  // namespace vemo
