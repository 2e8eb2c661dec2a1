#include "inspect/program_figures.h"

#include <algorithm>
#include <cmath>

namespace vemo::inspect {

void FigureCounter::motion(const Motion& m) {
  ProgramFigures& f = figures_;
  if (m.rowStart) ++f.rowsSwept;
  long double length = std::hypot(static_cast<long double>(m.toX) - m.fromX, static_cast<long double>(m.toY) - m.fromY);
  if (m.power >= 0) {
    ++f.burningMoves;
    f.burnedMm += length;
    if (f.movesPerPower.size() <= static_cast<std::size_t>(m.power)) f.movesPerPower.resize(m.power + 1);
    ++f.movesPerPower[m.power];
    if (m.rapid && f.burningRapids++ == 0) f.firstBurningRapidLine = m.line;
  } else {
    f.travelMm += length;
  }
  if (!f.anyPosition) {
    f.minXMm = f.maxXMm = m.toX;
    f.minYMm = f.maxYMm = m.toY;
    f.anyPosition = true;
  }
  f.minXMm = std::min(f.minXMm, m.toX);
  f.maxXMm = std::max(f.maxXMm, m.toX);
  f.minYMm = std::min(f.minYMm, m.toY);
  f.maxYMm = std::max(f.maxYMm, m.toY);
  if (m.source != Motion::Source::kMove) f.rowSteps.push_back({m.toY, m.line});
}

}  // namespace vemo::inspect
