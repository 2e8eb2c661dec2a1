#include "gcode/program_size_guess.h"

#include <string_view>

#include "gcode/column_texts.h"
#include "gcode/coordinate_text.h"
#include "gcode/scan_geometry.h"

namespace vemo {
namespace {

double textLength(float value) {
  char text[kMaxNumberText];
  return static_cast<double>(coordinateTextTo(text, value) - text);
}

// The length of the text of a coordinate as large as `value` with its
// three decimals ("302.333"; the value's own text may be round).
double digitsUpTo(double value) {
  double length = 5;  // "0.125"
  for (double whole = 10; whole <= value; whole *= 10) ++length;
  return length;
}

}  // namespace

ProgramSizeGuess::ProgramSizeGuess(const Settings& settings, const Options& options, std::uint32_t width,
                                   std::uint32_t height)
    : passes_(options.passes) {
  const ScanGeometry geometry = scanGeometryOf(settings);
  const double sweepEnd = geometry.sweepEndMm(width);
  const double y = digitsUpTo(static_cast<double>(geometry.pitchMm) * height);
  constexpr std::string_view kGoTo = "G0 X0 Y\n", kSweep = "G1 X S0\n", kRunEnd = "X S0\n";
  rowBytes_ = static_cast<double>(kGoTo.size() + kSweep.size()) + y + textLength(static_cast<float>(sweepEnd));
  // Most runs lie where X has as many digits as the sweep's end, some
  // where it has fewer or ends in zeros.
  const double runX = digitsUpTo(sweepEnd) - 0.5;
  runBytes_ = 2 * runX + static_cast<double>(kRunEnd.size() + 1 + burnSuffixOf(settings).size());
}

std::uint64_t ProgramSizeGuess::bytesFor(const ReadingProgress::Figures& read) const {
  if (read.rows == 0) return 0;
  const std::uint32_t sampled = (read.rows + ReadingProgress::kRowsPerSample - 1) / ReadingProgress::kRowsPerSample;
  const double runs = static_cast<double>(read.sampledRuns) * read.rows / sampled;
  return static_cast<std::uint64_t>(passes_ * (read.rows * rowBytes_ + runs * runBytes_));
}

}  // namespace vemo
