// The pixel pitch that a program's row steps show.
//
// Every row's Y is written cut down to a whole thousandth: the k-th row above
// Y 0 stands at floor(k * pitch * 1000) / 1000. So each Y bounds the pitch
// to [Y / k, (Y + 0.001) / k), and together the rows pin it down to within a
// thousandth of a millimetre divided by the number of rows. The first Y is 0
// or one pitch (when the bottom row is not scanned); every later G0 is one
// row further up.
#pragma once

#include <cstdint>
#include <vector>

#include "inspect/program_figures.h"

namespace vemo::inspect {

struct PitchFinding {
  std::uint64_t steps = 0;  // row steps seen: G0 moves after the first (distinct rows less one)
  bool inOrder = true;      // the rows were taken one after the other
  bool even = true;         // one pitch fits every step
  std::uint64_t firstUnevenLine = 0;
  double lowMm = 0, highMm = 0;  // when even: the pitch lies in [low, high)
  // The whole resolutions whose pitch lies there: the roundest of them (the
  // one a user most likely set), and how far they reach; 0 if none.
  int dpi = 0, fewestDpi = 0, mostDpi = 0;
  double pitchMm = 0;  // that resolution's pitch, else the middle of the bounds,
                       // else (uneven) the mean step; 0 without steps
};

PitchFinding findPitch(const std::vector<RowStep>& rowSteps);

// The same for rows that need not come one after the other, as programs of
// trimmed sweeps or several passes have them: every distinct Y is taken as
// a row of its own, a whole number of pitches up, rows between them may be
// missing. Uneven when some Y lies off every grid that fits the others.
PitchFinding findRowPitch(const std::vector<RowStep>& rowSteps);

}  // namespace vemo::inspect
