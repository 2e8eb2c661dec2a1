#include "inspect/burn_record.h"

#include <algorithm>

namespace vemo::inspect {

void BurnRecord::motion(const Motion& m) {
  if (m.source != Motion::Source::kMove) {
    inSweep_ = false;
    return;
  }
  if (!inSweep_) {
    sweeps_.push_back({m.fromY, m.fromX, m.fromX, burns_.size(), burns_.size()});
    inSweep_ = true;
  }
  Sweep& sweep = sweeps_.back();
  sweep.minXMm = std::min(sweep.minXMm, m.toX);
  sweep.maxXMm = std::max(sweep.maxXMm, m.toX);
  if (m.power >= 0) {
    burns_.push_back({m.fromX, m.toX});
    sweep.endBurn = burns_.size();
  }
}

double BurnRecord::sweepEndMm() const {
  double end = 0;
  for (const Sweep& sweep : sweeps_) end = std::max(end, sweep.maxXMm);
  return end;
}

}  // namespace vemo::inspect
