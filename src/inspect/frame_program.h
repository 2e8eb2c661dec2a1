// The framing program: the head traced once around the area a program
// burns, so that the board can be placed under it before the job.
#pragma once

#include <optional>
#include <string>

#include "inspect/burn_record.h"
#include "inspect/grid_reading.h"
#include "inspect/program_reader.h"

namespace vemo::inspect {

struct Frame {
  double minXMm, maxXMm, minYMm, maxYMm;
};

// The rectangle of the burning moves (overscan left out; right-to-left
// rows read as if swept left to right); nothing when the program burns
// nothing.
std::optional<Frame> burnedArea(const BurnRecord& record, const GridReading& reading);

// The frame traced with the program's own speed and laser-mode texts, at
// `power` (the laser off with "S0"), ending with the laser off:
//
//   G90
//   G0 X<left> Y<bottom> <speed text>
//   <laser mode text>
//   G1 X<right> Y<bottom> <power>
//   X<right> Y<top> <power>
//   X<left> Y<top> <power>
//   X<left> Y<bottom> <power>
//   M5
//   M2
std::string frameProgram(const Frame& frame, const ProgramText& text, const std::string& power);

// A position as the frame writes it: thousandths, no trailing zeros.
std::string frameNumber(double mm);

}  // namespace vemo::inspect
