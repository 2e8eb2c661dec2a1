// The figures of a program that its moves give: rows, burning moves, lengths,
// the positions reached and the Y of every row.
#pragma once

#include <cstdint>
#include <vector>

#include "inspect/program_reader.h"

namespace vemo::inspect {

// The Y that a G0 move (the header's included) goes to, and its line.
struct RowStep {
  double yMm;
  std::uint64_t line;
};

struct ProgramFigures {
  std::uint64_t rowsSwept = 0;  // "G1 " lines that start a row
  // How the rows are swept, where that is not the plain way (every row from
  // X0, left to right, without rapid moves along it).
  std::uint64_t rowsRightToLeft = 0;
  std::uint64_t rowsStartingAwayFromX0 = 0;  // left to right, trimmed
  std::uint64_t blankSpansCrossed = 0;       // rapid moves along a row
  std::uint64_t rapidsInARow = 0;            // moves to a row with no row swept since the last
  // Whether the rows are the plain ones: every row once, in order.
  bool plainRows(std::uint64_t passComments) const {
    return rowsRightToLeft == 0 && rowsStartingAwayFromX0 == 0 && blankSpansCrossed == 0 && rapidsInARow == 0 &&
           passComments == 0;
  }
  std::uint64_t burningMoves = 0;
  long double burnedMm = 0;  // along burning moves
  long double travelMm = 0;  // along every other move
  bool anyPosition = false;
  double minXMm = 0, maxXMm = 0, minYMm = 0, maxYMm = 0;  // of the positions moved to
  std::vector<std::uint64_t> movesPerPower;               // indexed like ProgramText::powerTexts
  std::uint64_t burningRapids = 0;                        // burning moves while G0 is in force
  std::uint64_t firstBurningRapidLine = 0;
  std::vector<RowStep> rowSteps;
};

class FigureCounter : public MotionSink {
 public:
  void motion(const Motion& m) override;
  const ProgramFigures& figures() const { return figures_; }

 private:
  void rowDirection(const Motion& m);

  ProgramFigures figures_;
  // The row being swept: where it started, and whether its direction is known.
  bool rowOpen_ = false, directionKnown_ = false;
  bool rapidSinceRow_ = false;
  double rowStartX_ = 0;
};

}  // namespace vemo::inspect
