// Reading the program's positions back as pixel rows and columns.
//
// Pixel column x stands at X = overscan + x * pitch, and the row k steps
// above the bottom row at Y = k * pitch. The converter cuts every position
// down to a whole thousandth, so a position belongs to the pixel whose place
// lies from 0 to 0.001 mm above it: it is read to the nearest pixel after
// adding half a thousandth.
//
// A burning move is read as the run of columns it was drawn from: its start
// is pulled back, and its end pushed on, by half the X compensation, the
// amount the converter pulled them in. A move that ends where the row's
// last column stands is a run closed by the row's end, which takes no
// compensation there; one whose start lies past the row's end (a run of
// the last column, pulled in at its start) may also be burned the way the
// row goes, from the row's end to its start. A row swept right to left
// burns its runs from their ends to their starts, every X moved on by the
// reverse offset.
#pragma once

#include <cstdint>

#include "settings/settings.h"

namespace vemo::inspect {

struct ColumnSpan {
  std::int64_t first, last;  // first <= last
};

struct GridReading {
  double pitchMm = 0;
  double originMm = 0;         // where column 0 stands: the overscan
  double halfBeamMm = 0;       // half the X compensation
  std::int64_t width = 0;      // columns of the picture, 0 when not known
  double reverseOffsetMm = 0;  // added to every X of a row swept right to left

  // The settings' own pitch, overscan and compensation.
  static GridReading fromSettings(const Settings& settings, std::int64_t width);

  std::int64_t row(double yMm) const;
  std::int64_t column(double xMm) const;
  ColumnSpan burnedColumns(double fromXMm, double toXMm, bool reversed = false) const;
  // A position of a row as it would be swept left to right.
  double unshifted(double xMm, bool reversed) const { return reversed ? xMm - reverseOffsetMm : xMm; }
};

}  // namespace vemo::inspect
