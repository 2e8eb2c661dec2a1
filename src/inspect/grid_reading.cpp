#include "inspect/grid_reading.h"

#include <algorithm>
#include <cmath>

#include "gcode/scan_geometry.h"

namespace vemo::inspect {
namespace {

constexpr long double kHalfThousandth = 0.0005L;
// Far beyond any picture, yet safe to add and subtract.
constexpr long double kFarthest = 4e18L;

std::int64_t nearest(long double offsetMm, double pitchMm) {
  long double index = std::floor((offsetMm + kHalfThousandth) / pitchMm + 0.5L);
  return static_cast<std::int64_t>(std::clamp(index, -kFarthest, kFarthest));
}

}  // namespace

GridReading GridReading::fromSettings(const Settings& settings, std::int64_t width) {
  return {pixelPitchMm(settings.dpi), settings.overscanMm, settings.xCompensationMm / 2.0, width};
}

std::int64_t GridReading::row(double yMm) const { return nearest(yMm, pitchMm); }

std::int64_t GridReading::column(double xMm) const {
  return nearest(static_cast<long double>(xMm) - originMm, pitchMm);
}

ColumnSpan GridReading::burnedColumns(double fromXMm, double toXMm, bool reversed) const {
  if (reversed) {
    const double start = unshifted(toXMm, true), end = unshifted(fromXMm, true);
    fromXMm = start;
    toXMm = end;
  }
  long double rowEndMm = originMm + static_cast<long double>(width - 1) * pitchMm;
  auto atRowEnd = [&](double xMm) { return width > 0 && std::fabs(xMm + kHalfThousandth - rowEndMm) <= 0.0006L; };
  // A run closed by the row's end whose start lies past it, burned the way
  // the row goes: from the row's end to its start, which lies no further
  // on than half the compensation.
  if (atRowEnd(fromXMm) && toXMm > fromXMm && toXMm - halfBeamMm <= rowEndMm + 0.0006L)
    return {nearest(static_cast<long double>(toXMm) - halfBeamMm - originMm, pitchMm), width - 1};
  std::int64_t first = nearest(static_cast<long double>(fromXMm) - halfBeamMm - originMm, pitchMm);
  std::int64_t last;
  if (atRowEnd(toXMm)) {
    last = width - 1;
  } else {
    last = nearest(static_cast<long double>(toXMm) + halfBeamMm - originMm, pitchMm);
  }
  return {std::min(first, last), std::max(first, last)};
}

}  // namespace vemo::inspect
