/*
 * Turns column and row numbers into the millimetres of the program, keeping no state. The exact
 * functions work in long double, placed() adds the offset and cuts down to a thousandth, and only
 * that result is narrowed to float, or to double for the sweep end. Narrowing earlier could carry
 * a position across a thousandth and change the written text.
 */
#include "gcode/scan_geometry.h"

#include <cmath>

namespace vemo {

float pixelPitchMm(float dpi) { return static_cast<float>(static_cast<long double>(25.4) / dpi); }

// Floor goes towards minus infinity, so a negative position moves away from zero: -0.0005 gives
// -0.001.
long double snapDown(long double value) { return std::floor(value * 1000) / 1000; }

RowRange scannedRows(std::uint32_t height, std::int8_t yCompensationLines) {
  // Signed, so that height 0 gives -1 and an empty range. Compensation also takes off the rows
  // whose neighbours above or below would lie outside the picture.
  std::int64_t bottom = static_cast<std::int64_t>(height) - 1;
  switch (yCompensationLines) {
    case 0:
      return {bottom, 0, true};
    case 1:
      return {bottom, 1, true};
    case 2:
      return {bottom - 1, 1, true};
    default:
      return {bottom, 0, false};
  }
}

long double ScanGeometry::runStartExact(std::int64_t x) const {
  return (static_cast<long double>(x) * pitchMm + overscanMm) + static_cast<long double>(xCompensationMm) / 2;
}

long double ScanGeometry::runEndExact(std::int64_t lastLit) const {
  return (static_cast<long double>(lastLit) * pitchMm + overscanMm) - static_cast<long double>(xCompensationMm) / 2;
}

// The run stops at the last column's own position: width 4, pitch 0.1 and overscan 1 give 1.3.
long double ScanGeometry::rowEndRunEndExact(std::uint32_t width) const {
  return (static_cast<long double>(width) - 1) * pitchMm + overscanMm;
}

long double ScanGeometry::sweepEndExact(std::uint32_t width) const {
  return 2 * static_cast<long double>(overscanMm) + static_cast<long double>(width) * pitchMm;
}

float ScanGeometry::runStartMm(std::int64_t x) const { return static_cast<float>(placed(runStartExact(x))); }

float ScanGeometry::runEndMm(std::int64_t lastLit) const { return static_cast<float>(placed(runEndExact(lastLit))); }

float ScanGeometry::rowEndRunEndMm(std::uint32_t width) const {
  return static_cast<float>(placed(rowEndRunEndExact(width)));
}

double ScanGeometry::sweepEndMm(std::uint32_t width) const { return static_cast<double>(placed(sweepEndExact(width))); }

float ScanGeometry::nextRowYMm(std::uint32_t height, std::int64_t y) const {
  return static_cast<float>(snapDown((static_cast<long double>(height) - y) * pitchMm));
}

double ScanGeometry::raisedFirstRowYMm() const {
  return static_cast<double>(std::floor(1000 * static_cast<long double>(pitchMm)) / 1000);
}

// A float lies above a value exactly when it lies above the largest float
// at or below that value. Not a number stays not a number, so that no end
// lies above it either.
float ScanGeometry::shortRunBoundMm(float startMm) const {
  const long double sum = static_cast<long double>(startMm) + static_cast<long double>(pitchMm) / 2;
  float bound = static_cast<float>(sum);
  // Rounding to float may land above the sum; one step down brings the bound back to or below it.
  if (static_cast<long double>(bound) > sum) bound = std::nextafter(bound, -INFINITY);
  return bound;
}

float reportedSizeMm(std::uint32_t pixels, float dpi) {
  // 100 pixels at 300 dpi come to 846.67 hundredths, 847 after rounding, so 8.47.
  long double hundredths = std::floor(static_cast<long double>(pixels) / dpi * 2540 + 0.5L);
  return static_cast<float>(hundredths / 100);
}

ScanGeometry scanGeometryOf(const Settings& settings) {
  return {pixelPitchMm(settings.dpi), settings.overscanMm, settings.xCompensationMm};
}

ScanGeometry reversedGeometryOf(const ScanGeometry& geometry, const Options& options) {
  return {geometry.pitchMm, geometry.overscanMm, geometry.xCompensationMm, options.reverseOffsetMm};
}

}  // namespace vemo
