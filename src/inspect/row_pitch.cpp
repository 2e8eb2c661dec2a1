#include "inspect/row_pitch.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gcode/scan_geometry.h"

namespace vemo::inspect {
namespace {

// Room for the last digit of a decimal text read back as a double.
constexpr double kSlackMm = 1e-9;
// Beyond this many whole resolutions in the bounds, none is singled out.
constexpr double kMostCandidates = 100000;

// 600 rather than 601: the largest of these that divides the resolution.
int roundness(int dpi) {
  for (int step : {1000, 500, 100, 50, 10, 5, 2})
    if (dpi % step == 0) return step;
  return 1;
}

}  // namespace

// The bounds [low, high) of the pitch that fit every row, and the roundest
// whole resolution whose pitch lies in them.
static void nameResolution(PitchFinding& found, double low, double high);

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
  nameResolution(found, low, high);
  return found;
}

static void nameResolution(PitchFinding& found, double low, double high) {
  found.lowMm = low;
  found.highMm = high;
  found.pitchMm = (low + high) / 2;
  // The stored pitch of a resolution is 25.4 / dpi rounded to 32 bits, so a
  // whole resolution just outside 25.4 / bounds may still fit.
  double fewestDpi = std::floor(25.4 / high) - 1, mostDpi = std::ceil(25.4 / low) + 1;
  if (mostDpi - fewestDpi > kMostCandidates) return;
  double bestDistance = std::numeric_limits<double>::infinity();
  int bestRoundness = 0;
  for (double candidate = std::max(fewestDpi, 1.0); candidate <= mostDpi; ++candidate) {
    double pitch = pixelPitchMm(static_cast<float>(candidate));
    if (pitch < low || pitch >= high) continue;
    int dpi = static_cast<int>(candidate);
    if (found.fewestDpi == 0) found.fewestDpi = dpi;
    found.mostDpi = dpi;
    double distance = std::fabs(pitch - (low + high) / 2);
    if (roundness(dpi) > bestRoundness || (roundness(dpi) == bestRoundness && distance < bestDistance)) {
      bestRoundness = roundness(dpi);
      bestDistance = distance;
      found.dpi = dpi;
      found.pitchMm = pitch;
    }
  }
}

PitchFinding findRowPitch(const std::vector<RowStep>& rowSteps) {
  PitchFinding found;
  found.inOrder = false;
  std::vector<RowStep> rows = rowSteps;
  std::sort(rows.begin(), rows.end(), [](const RowStep& a, const RowStep& b) { return a.yMm < b.yMm; });
  rows.erase(std::unique(rows.begin(), rows.end(), [](const RowStep& a, const RowStep& b) { return a.yMm == b.yMm; }),
             rows.end());
  if (rows.size() < 2) return found;
  found.steps = rows.size() - 1;
  // First from the distances to the lowest row alone, which each Y gives to
  // within two thousandths; the closest two rows are taken as neighbours.
  double nearest = std::numeric_limits<double>::infinity();
  for (std::size_t i = 1; i < rows.size(); ++i) nearest = std::min(nearest, rows[i].yMm - rows[i - 1].yMm);
  double low = std::max(0.0, nearest - 0.001), high = nearest + 0.001;
  std::vector<double> above(rows.size(), 0);  // rows above the lowest
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const double distance = rows[i].yMm - rows[0].yMm;
    above[i] = std::round(distance / ((low + high) / 2));
    low = std::max(low, (distance - 0.001) / above[i] - kSlackMm);
    high = std::min(high, (distance + 0.001) / above[i] + kSlackMm);
    if (!(low < high) || above[i] < 1) {
      found.even = false;
      found.firstUnevenLine = rows[i].line;
      found.pitchMm = nearest;
      return found;
    }
  }
  // Then each Y as the row it is: floor(k * pitch * 1000) / 1000.
  const double lowest = std::round(rows[0].yMm / ((low + high) / 2));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const double k = lowest + above[i], y = rows[i].yMm;
    if (k <= 0) {
      if (k < 0 || std::fabs(y) > kSlackMm) low = high;
    } else {
      low = std::max(low, y / k - kSlackMm);
      high = std::min(high, (y + 0.001) / k + kSlackMm);
    }
    if (!(low < high)) {
      found.even = false;
      found.firstUnevenLine = rows[i].line;
      found.pitchMm = nearest;
      return found;
    }
  }
  nameResolution(found, low, high);
  return found;
}

}  // namespace vemo::inspect
