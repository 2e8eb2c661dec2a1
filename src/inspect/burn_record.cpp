/*
 * Folds motions, taken in program order, into sweeps that each hold a half-open index range of one
 * shared burn list, where only the last sweep can still grow.
 */
#include "inspect/burn_record.h"

#include <algorithm>

namespace vemo::inspect {

void BurnRecord::motion(const Motion& m) {
  // Only a kMove motion can open a sweep; another motion along the row merely widens the one
  // already open.
  if (m.source != Motion::Source::kMove && !(m.alongRow && inSweep_)) {
    inSweep_ = false;
    return;
  }
  if (!inSweep_) {
    sweeps_.push_back({m.fromY, m.fromX, m.fromX, burns_.size(), burns_.size()});
    inSweep_ = true;
  }
  Sweep& sweep = sweeps_.back();
  if (!sweep.directionKnown && m.toX != m.fromX) {
    sweep.directionKnown = true;
    sweep.reversed = m.toX < m.fromX;
  }
  sweep.minXMm = std::min(sweep.minXMm, m.toX);
  sweep.maxXMm = std::max(sweep.maxXMm, m.toX);
  if (m.power >= 0 && m.source == Motion::Source::kMove) {
    burns_.push_back({m.fromX, m.toX});
    sweep.endBurn = burns_.size();
  }
}

double BurnRecord::sweepEndMm() const {
  // Rows swept right to left may be moved by a reverse offset.
  double end = 0, forwardEnd = 0;
  bool forward = false;
  for (const Sweep& sweep : sweeps_) {
    end = std::max(end, sweep.maxXMm);
    if (!sweep.reversed) forwardEnd = std::max(forwardEnd, sweep.maxXMm), forward = true;
  }
  // With no sweeps at all this gives 0.
  return forward ? forwardEnd : end;
}

}  // namespace vemo::inspect
