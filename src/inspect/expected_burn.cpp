/*
 * Scans each row that can burn once from left to right, gathers neighbouring burnable pixels into
 * runs, and sets a run's columns in the result when it reaches the row's end or passes longEnough.
 */
#include "inspect/expected_burn.h"

#include "gcode/scan_geometry.h"

namespace vemo::inspect {
namespace {

// The short-run test, on the two ends as the converter stores them.
bool longEnough(std::int64_t first, std::int64_t last, const Settings& s) {
  long double pitch = pixelPitchMm(s.dpi);
  long double halfBeam = static_cast<long double>(s.xCompensationMm) / 2;
  auto start = static_cast<float>(snapDown((first * pitch + s.overscanMm) + halfBeam));
  auto end = static_cast<float>(snapDown((last * pitch + s.overscanMm) - halfBeam));
  // Columns 1 to 2 at pitch 0.1, overscan 1 and X compensation 0.04 give about 1.12 and 1.18,
  // which is beyond 1.12 + 0.05; with compensation 0.1 both ends meet near 1.15 and the run is
  // dropped.
  return static_cast<long double>(end) > static_cast<long double>(start) + pitch / 2;
}

}  // namespace

BitGrid expectedBurn(const BitGrid& lit, const Settings& settings) {
  const std::int64_t width = lit.width(), height = lit.height();
  BitGrid burn(width, height);
  const int rowsOff = settings.yCompensationLines;  // rows that must be lit above and below
  if (rowsOff < 0 || rowsOff > 2) return burn;
  // These bounds keep the rows tested above and below inside the grid; one row with Y compensation
  // 2 puts bottom at -1, so nothing is scanned.
  const std::int64_t top = rowsOff >= 1 ? 1 : 0;
  const std::int64_t bottom = rowsOff == 2 ? height - 2 : height - 1;
  auto burnable = [&](std::int64_t x, std::int64_t y) {
    return lit.test(x, y) && (rowsOff < 1 || lit.test(x, y - 1)) && (rowsOff < 2 || lit.test(x, y + 1));
  };
  for (std::int64_t y = top; y <= bottom; ++y) {
    std::int64_t x = 0;
    while (x < width) {
      if (!burnable(x, y)) {
        ++x;
        continue;
      }
      std::int64_t first = x;
      while (x < width && burnable(x, y)) ++x;
      std::int64_t last = x - 1;
      if (x == width || longEnough(first, last, settings)) burn.setColumns(y, first, last);
    }
  }
  return burn;
}

}  // namespace vemo::inspect
