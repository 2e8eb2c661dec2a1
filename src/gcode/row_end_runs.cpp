#include "gcode/row_end_runs.h"

#include "gcode/coordinate_text.h"

namespace vemo {
namespace {

std::string xText(float mm) {
  char text[kMaxNumberText];
  return "X" + std::string(text, coordinateTextTo(text, mm));
}

}  // namespace

RowEndRuns::RowEndRuns(const ScanGeometry& geometry, std::uint32_t width, bool reversed, std::string_view burnSuffix)
    : width_(width), firstBack_(width) {
  if (width == 0) return;
  // The starts fall with the column: the runs that go back are those of
  // the last few columns.
  const float end = geometry.rowEndRunEndMm(width);
  while (firstBack_ > 0 && geometry.runStartMm(firstBack_ - 1) > end) --firstBack_;
  for (std::uint32_t x = firstBack_; x < width; ++x) {
    const std::string start = xText(geometry.runStartMm(x));
    moves_.push_back(
        {(reversed ? start : xText(end)) + " S0\n", (reversed ? xText(end) : start) + std::string(burnSuffix)});
  }
}

}  // namespace vemo
