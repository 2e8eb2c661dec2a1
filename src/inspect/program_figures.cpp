/*
 * Adds each motion to one running set of counts, lengths and bounds. The flags on the open row
 * carry over from one call to the next, so the motions must come in program order.
 */
#include "inspect/program_figures.h"

#include <algorithm>
#include <cmath>

namespace vemo::inspect {

// A row's direction is that of its first move along X.
void FigureCounter::rowDirection(const Motion& m) {
  if (m.rowStart) {
    rowOpen_ = true;
    directionKnown_ = false;
    rowStartX_ = m.fromX;
  }
  // A rapid move across a blank span settles nothing; the row's next kMove along X does.
  if (!rowOpen_ || directionKnown_ || m.toX == m.fromX || m.source != Motion::Source::kMove) return;
  directionKnown_ = true;
  if (m.toX < m.fromX)
    ++figures_.rowsRightToLeft;
  else if (rowStartX_ != 0)
    ++figures_.rowsStartingAwayFromX0;
}

void FigureCounter::motion(const Motion& m) {
  ProgramFigures& f = figures_;
  if (m.rowStart) ++f.rowsSwept;
  // Two such rapids with no row start between them count as one; the G0 that follows a swept row
  // adds none.
  if (m.source == Motion::Source::kRapid && !m.alongRow) {
    rowOpen_ = false;
    if (rapidSinceRow_) ++f.rapidsInARow;
    rapidSinceRow_ = true;
  }
  if (m.rowStart) rapidSinceRow_ = false;
  if (m.alongRow) ++f.blankSpansCrossed;
  rowDirection(m);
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
  // Seeded from the first target, so the place the first move starts from does not widen the
  // bounds.
  if (!f.anyPosition) {
    f.minXMm = f.maxXMm = m.toX;
    f.minYMm = f.maxYMm = m.toY;
    f.anyPosition = true;
  }
  f.minXMm = std::min(f.minXMm, m.toX);
  f.maxXMm = std::max(f.maxXMm, m.toX);
  f.minYMm = std::min(f.minYMm, m.toY);
  f.maxYMm = std::max(f.maxYMm, m.toY);
  if (m.source == Motion::Source::kRapid && !m.alongRow) f.rowSteps.push_back({m.toY, m.line});
}

}  // namespace vemo::inspect
