#include "inspect/planner_model.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vemo::inspect {
namespace {

// Grbl's own bounds: the slowest nominal speed (1 mm/min), and the cosines
// past which a junction counts as a reversal or as a straight line.
constexpr double kSlowestMmPerS = 1.0 / 60;
constexpr double kReversalCosine = 0.999999;
constexpr double kInfinite = std::numeric_limits<double>::infinity();

// The most a value per axis allows along `unit`: each axis takes its
// share of the motion, and the first to reach its own limit sets it.
double axisLimited(const double (&perAxis)[2], const double (&unit)[2]) {
  double limit = kInfinite;
  for (int axis : {kX, kY})
    if (unit[axis] != 0) limit = std::min(limit, std::fabs(perAxis[axis] / unit[axis]));
  return limit;
}

}  // namespace

double blockSeconds(double lengthMm, double entrySq, double exitSq, double nominalSq, double accelerationMmPerS2) {
  const double twoA = 2 * accelerationMmPerS2;
  const double entry = std::sqrt(entrySq), exit = std::sqrt(exitSq);
  const double cruiseMm = lengthMm - (nominalSq - entrySq) / twoA - (nominalSq - exitSq) / twoA;
  if (cruiseMm >= 0) {
    const double nominal = std::sqrt(nominalSq);
    return (2 * nominal - entry - exit) / accelerationMmPerS2 + cruiseMm / nominal;
  }
  // Too short to reach the nominal speed: the ramps meet at a peak.
  const double peak = std::sqrt(std::max({entrySq, exitSq, (twoA * lengthMm + entrySq + exitSq) / 2}));
  return (2 * peak - entry - exit) / accelerationMmPerS2;
}

bool PlannerModel::move(double xMm, double yMm, bool rapid, double feedMmPerMin) {
  const double target[2] = {xMm, yMm};
  std::int64_t steps[2];
  double unit[2];
  for (int axis : {kX, kY}) {
    // The controller reads coordinates and steps per mm as 32-bit floats.
    steps[axis] = std::lround(static_cast<float>(target[axis]) * static_cast<float>(machine_.stepsPerMm[axis]));
    unit[axis] = static_cast<double>(steps[axis] - steps_[axis]) / machine_.stepsPerMm[axis];
  }
  if (steps[kX] == steps_[kX] && steps[kY] == steps_[kY]) return false;
  const double lengthMm = std::hypot(unit[kX], unit[kY]);
  for (double& part : unit) part /= lengthMm;

  double rates[2];
  for (int axis : {kX, kY}) rates[axis] = machine_.maxRateMmPerMin[axis] / 60;
  const double rapidRate = axisLimited(rates, unit);
  const double nominal = std::max(kSlowestMmPerS, rapid ? rapidRate : std::min(feedMmPerMin / 60, rapidRate));

  double junctionSq = 0;  // a block that finds the planner empty starts from rest
  if (count_ > 0) {
    const double cosine = -(previousUnit_[kX] * unit[kX] + previousUnit_[kY] * unit[kY]);
    if (cosine < -kReversalCosine) {
      junctionSq = kInfinite;
    } else if (cosine <= kReversalCosine) {
      // The speed at which the head, kept within the junction deviation of
      // the corner, turns at the acceleration of the turn's direction.
      double turn[2] = {unit[kX] - previousUnit_[kX], unit[kY] - previousUnit_[kY]};
      const double turnLength = std::hypot(turn[kX], turn[kY]);
      for (double& part : turn) part /= turnLength;
      const double sinHalf = std::sqrt(0.5 * (1 - cosine));
      junctionSq =
          axisLimited(machine_.accelerationMmPerS2, turn) * machine_.junctionDeviationMm * sinHalf / (1 - sinHalf);
    }
  }
  const double slower = std::min(nominal, previousNominal_);
  Block block{lengthMm, axisLimited(machine_.accelerationMmPerS2, unit), nominal * nominal,
              std::min(junctionSq, slower * slower)};

  if (count_ == kPlannerBlocks) runFirst();
  held(count_++) = block;
  previousNominal_ = nominal;
  for (int axis : {kX, kY}) {
    previousUnit_[axis] = unit[axis];
    steps_[axis] = steps[axis];
  }
  return true;
}

// The first block runs to the fastest exit that lets the blocks behind it
// still stop by the end of the last one held, and that its own length and
// acceleration reach.
void PlannerModel::runFirst() {
  const Block& first = held(0);
  double exitSq = 0;
  if (count_ > 1) {
    double stoppable = 0;
    for (int k = count_ - 1; k >= 1; --k) {
      const Block& block = held(k);
      stoppable = std::min(block.maxEntrySq, stoppable + 2 * block.accelerationMmPerS2 * block.lengthMm);
    }
    exitSq = std::min(stoppable, entrySq_ + 2 * first.accelerationMmPerS2 * first.lengthMm);
  }
  seconds_ += blockSeconds(first.lengthMm, entrySq_, exitSq, first.nominalSq, first.accelerationMmPerS2);
  entrySq_ = exitSq;
  first_ = (first_ + 1) % kPlannerBlocks;
  --count_;
}

bool PlannerModel::emptyPlanner() {
  if (count_ == 0) return false;
  while (count_ > 0) runFirst();
  if (machine_.idleLockMs != kIdleLockKeepsMotorsOn) seconds_ += machine_.idleLockMs / 1000.0;
  return true;
}

}  // namespace vemo::inspect
