/*
 * Finds the rectangle that a record's burns cover and writes a program that traces it. burnedArea
 * walks each sweep's index range into the shared burn list, and frameProgram formats each side
 * once through frameNumber, so that the corners agree to the digit.
 */
#include "inspect/frame_program.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vemo::inspect {

std::optional<Frame> burnedArea(const BurnRecord& record, const GridReading& reading) {
  std::optional<Frame> frame;
  for (const Sweep& sweep : record.sweeps()) {
    for (std::size_t i = sweep.firstBurn; i < sweep.endBurn; ++i) {
      const Burn& burn = record.burns()[i];
      // A burn may run either way, so both ends count for both sides; with a reverse offset of
      // 0.05, a reversed 10.05 counts as 10.
      const double a = reading.unshifted(burn.fromXMm, sweep.reversed),
                   b = reading.unshifted(burn.toXMm, sweep.reversed);
      if (!frame) frame = Frame{a, a, sweep.yMm, sweep.yMm};
      frame->minXMm = std::min({frame->minXMm, a, b});
      frame->maxXMm = std::max({frame->maxXMm, a, b});
      frame->minYMm = std::min(frame->minYMm, sweep.yMm);
      frame->maxYMm = std::max(frame->maxYMm, sweep.yMm);
    }
  }
  return frame;
}

std::string frameNumber(double mm) {
  char text[64];
  std::snprintf(text, sizeof text, "%.3f", mm);
  std::string number = text;
  while (number.back() == '0') number.pop_back();
  // 10.000 has shrunk to "10." by now, the point having protected the zero before it; -0.0004
  // arrives as "-0" and is returned as "0".
  if (number.back() == '.') number.pop_back();
  return number == "-0" ? "0" : number;
}

std::string frameProgram(const Frame& frame, const ProgramText& text, const std::string& power) {
  const std::string left = frameNumber(frame.minXMm), right = frameNumber(frame.maxXMm);
  const std::string bottom = frameNumber(frame.minYMm), top = frameNumber(frame.maxYMm);
  // The corner lines after the first carry no G word and rely on G1 staying in force.
  return "G90\nG0 X" + left + " Y" + bottom + " " + text.speedText + "\n" + text.laserModeText + "\n" +  //
         "G1 X" + right + " Y" + bottom + " " + power + "\n" +                                           //
         "X" + right + " Y" + top + " " + power + "\n" +                                                 //
         "X" + left + " Y" + top + " " + power + "\n" +                                                  //
         "X" + left + " Y" + bottom + " " + power + "\n" +                                               //
         "M5\nM2\n";
}

}  // namespace vemo::inspect
