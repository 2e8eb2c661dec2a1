// The preview of what a program burns and the picture of its differences
// from the artwork.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "inspect/bit_grid.h"
#include "inspect/burn_record.h"
#include "inspect/category_picture.h"
#include "inspect/grid_reading.h"

namespace vemo::inspect {

// Preview: one pixel per row and per pitch along X, the top row of the
// picture the highest row swept, its left edge the smallest X.
enum PreviewKind : std::uint8_t {
  kNotSwept = 0,     // no sweep passes here
  kSwept = 1,        // swept over the artwork, not burned
  kMarginSwept = 2,  // swept in the overscan margins (when the overscan is known)
  kBurned = 3,
};
inline const std::vector<Colour> kPreviewColours = {{0, 0, 0}, {72, 72, 72}, {36, 64, 120}, {255, 176, 0}};

// Nothing when the program sweeps no row.
std::optional<CategoryPicture> drawPreview(const BurnRecord& record, const GridReading& reading);

// Difference: one pixel per pixel of the artwork.
enum DifferenceKind : std::uint8_t {
  kDark = 0,         // not lit, not burned
  kLitSpared = 1,    // lit, but the compensation keeps it from burning, and it is not burned
  kBurnedRight = 2,  // burned, as it should be
  kNotBurned = 3,    // should be burned and is not
  kBurnedWrong = 4,  // burned and should not be
};
inline const std::vector<Colour> kDifferenceColours = {
    {0, 0, 0}, {110, 110, 110}, {255, 176, 0}, {0, 200, 255}, {255, 0, 0}};

CategoryPicture drawDifference(const BitGrid& lit, const BitGrid& expected, const BitGrid& burned);

}  // namespace vemo::inspect
