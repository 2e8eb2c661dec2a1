#include "inspect/row_pitch.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engrave/scan_geometry.h"

namespace vemo::inspect {
namespace {

// Room for the last digit of a decimal text read back as a double.
constexpr double kSlackMm = 1e-9;
// Beyond this many whole resolutions in the bounds, none is singled out.
constexpr double kMostCandidates = 100000;

}  // namespace

PitchFinding findPitch(const std::vector<RowStep>& rowSteps) {
  PitchFinding found;
  if (rowSteps.size() < 2) return found;
  found.steps = rowSteps.size() - 1;
  double meanStep = (rowSteps.back().yMm - rowSteps.front().yMm) / static_cast<double>(found.steps);
  found.pitchMm = meanStep;
  if (!(meanStep > 0)) {
    found.even = false;
    found.firstUnevenLine = rowSteps[1].line;
    return found;
  }
  double firstRow = std::round(rowSteps.front().yMm / meanStep);
  double low = 0, high = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < rowSteps.size(); ++i) {
    double k = firstRow + static_cast<double>(i);
    double y = rowSteps[i].yMm;
    bool fits;
    if (k <= 0) {
      fits = k == 0 && std::fabs(y) <= kSlackMm;
    } else {
      low = std::max(low, y / k - kSlackMm);
      high = std::min(high, (y + 0.001) / k + kSlackMm);
      fits = low < high;
    }
    if (!fits) {
      found.even = false;
      found.firstUnevenLine = rowSteps[i].line;
      return found;
    }
  }
  found.lowMm = low;
  found.highMm = high;
  found.pitchMm = (low + high) / 2;
  double fewestDpi = std::ceil(25.4 / high), mostDpi = std::floor(25.4 / low);
  if (mostDpi - fewestDpi > kMostCandidates) return found;
  double bestDistance = std::numeric_limits<double>::infinity();
  for (double dpi = std::max(fewestDpi, 1.0); dpi <= mostDpi; ++dpi) {
    double pitch = pixelPitchMm(static_cast<float>(dpi));
    if (pitch < low || pitch >= high) continue;
    double distance = std::fabs(pitch - (low + high) / 2);
    if (distance < bestDistance) {
      bestDistance = distance;
      found.dpi = static_cast<int>(dpi);
      found.pitchMm = pitch;
    }
  }
  return found;
}

}  // namespace vemo::inspect
