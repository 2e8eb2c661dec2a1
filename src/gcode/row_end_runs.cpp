#include "gcode/row_end_runs.h"

#include <utility>

#include "gcode/coordinate_text.h"

namespace vemo {
namespace {

// "X" and the position.
std::string xText(float mm) {
  char text[1 + kMaxNumberText] = {'X'};
  return std::string(text, coordinateTextTo(text + 1, mm));
}

}  // namespace

RowEndRuns::RowEndRuns(const ScanGeometry& geometry, std::uint32_t width, bool reversed, std::string_view burnSuffix)
    : width_(width), firstBack_(width) {
  if (width == 0) return;
  // The starts fall with the column: the runs that go back are those of
  // the last few columns.
  const float end = geometry.rowEndRunEndMm(width);
  while (firstBack_ > 0 && geometry.runStartMm(firstBack_ - 1) > end) --firstBack_;
  const std::string endText = xText(end);
  for (std::uint32_t x = firstBack_; x < width; ++x) {
    const std::string startText = xText(geometry.runStartMm(x));
    Moves moves;
    moves.approach.append(reversed ? startText : endText).append(" S0\n");
    moves.burn.append(reversed ? endText : startText).append(burnSuffix);
    moves_.push_back(std::move(moves));
  }
}

}  // namespace vemo
