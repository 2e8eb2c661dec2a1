// Where the head goes: every coordinate of the machine program, worked out
// in extended precision and cut down to whole thousandths of a millimetre.
#pragma once

#include <cstdint>
#include <limits>

#include "settings/options.h"
#include "settings/settings.h"

namespace vemo {

static_assert(std::numeric_limits<long double>::digits == 64,
              "coordinates need the x87 extended format (64-bit significand)");

// 25.4 / dpi, rounded once to a 32-bit float: every position is built on it.
float pixelPitchMm(float dpi);

// floor(v * 1000) / 1000.
long double snapDown(long double value);

// The rows a scan visits, from `first` down to `last` (none when first is
// below last), and whether runs can be written at all.
struct RowRange {
  std::int64_t first;
  std::int64_t last;
  bool runsPossible;
};
RowRange scannedRows(std::uint32_t height, std::int8_t yCompensationLines);

struct ScanGeometry {
  float pitchMm;
  float overscanMm;
  float xCompensationMm;
  // Added to every X before it is cut down: the reverse offset of rows
  // swept right to left (0 for every other row).
  float offsetMm = 0;

  // The positions before they are cut down (and before the offset).
  long double runStartExact(std::int64_t x) const;
  long double runEndExact(std::int64_t lastLit) const;
  long double rowEndRunEndExact(std::uint32_t width) const;
  long double sweepEndExact(std::uint32_t width) const;
  // A position with the offset, cut down to a thousandth.
  long double placed(long double exactMm) const { return snapDown(offsetMm != 0 ? exactMm + offsetMm : exactMm); }

  // A run opened at column x.
  float runStartMm(std::int64_t x) const;
  // A run whose last lit column is `lastLit` (ended by the column after it).
  float runEndMm(std::int64_t lastLit) const;
  // A run still open after the last of `width` columns: no compensation.
  float rowEndRunEndMm(std::uint32_t width) const;
  // Where every sweep ends, one overscan past the image.
  double sweepEndMm(std::uint32_t width) const;
  // The Y after scanning row y.
  float nextRowYMm(std::uint32_t height, std::int64_t y) const;
  // The Y of the first scanned row when the bottom row is skipped.
  double raisedFirstRowYMm() const;
  // A run ended by the end rule is written only when its end lies above
  // its start plus half a pitch, summed in extended precision: exactly when
  // end > shortRunBoundMm(start). The bound is the largest 32-bit value at
  // or below start + pitch / 2, so that it can be worked out once per
  // column and the test is one float comparison.
  float shortRunBoundMm(float startMm) const;
};

// A size as the image report gives it, in millimetres: hundredths rounded
// half up, worked out in extended precision from the pixel count and the
// resolution.
float reportedSizeMm(std::uint32_t pixels, float dpi);

// The scan's geometry, and that of rows swept right to left.
ScanGeometry scanGeometryOf(const Settings& settings);
ScanGeometry reversedGeometryOf(const ScanGeometry& geometry, const Options& options);

}  // namespace vemo
