#include "support/scan_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "numtext/numtext.h"
#include "support/rasters.h"

namespace vemo::testing {
namespace {

long double snap(long double v) { return std::floor(v * 1000) / 1000; }

// One written run of a row: its ends before and after they are cut down,
// and whether the row's end closes it.
struct Run {
  long double startExact, endExact;
  float start, end;
  bool atRowEnd = false;
};

// The burning move of a run from `from` to `to`, its move at power 0
// before it: rapid, across a skipped span.
std::string runText(const std::string& from, const std::string& to, const Settings& s, bool rapid = false) {
  return (rapid ? "G0 X" : "X") + from + " S0\n" + (rapid ? "G1 X" : "X") + to + " " + s.powerCommand + "\n";
}

// A run closed by the row's end that starts past it, written the way the
// row goes (only with options).
bool goesBack(const Run& run, long double placedStart, long double placedEnd) {
  return run.atRowEnd && static_cast<float>(placedStart) > static_cast<float>(placedEnd);
}

// The pixel query on the board as the options turn it: mirrored, negative.
struct Board {
  const BinaryRaster& raster;
  const Options& options;
  // Leaves `into` alone outside the raster, as the library's query does.
  void query(std::int32_t x, std::int32_t y, std::int8_t& into) const {
    const auto width = static_cast<std::int32_t>(raster.width()), height = static_cast<std::int32_t>(raster.height());
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    if (options.mirror == Mirror::kX) x = width - 1 - x;
    if (options.mirror == Mirror::kY) y = height - 1 - y;
    const int value = pixelOf(raster, static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    into = static_cast<std::int8_t>(options.negative ? 1 - value : value);
  }
};

// The written runs of row y, read pixel by pixel by the run state machine.
// The neighbour values carry over from row to row, as the rules say.
std::vector<Run> runsOfRow(const Board& board, const Settings& s, float pitch, std::int32_t y, std::int8_t& here,
                           std::int8_t& above, std::int8_t& below) {
  const std::int32_t W = static_cast<std::int32_t>(board.raster.width());
  const std::int8_t yc = s.yCompensationLines;
  const long double over = s.overscanMm, comp = s.xCompensationMm;
  std::vector<Run> runs;
  bool laserOn = false;
  long double startExact = 0;
  float runStart = 0;
  for (std::int32_t x = 0; x < W; ++x) {
    board.query(x, y, here);
    if (yc > 0) board.query(x, y - 1, above);
    if (yc == 2) board.query(x, y + 1, below);
    if (!laserOn && here == 1) {
      bool start = yc == 0 || (yc == 1 && above == 1) || (yc == 2 && above == 1 && below == 1);
      if (start) {
        laserOn = true;
        startExact = (x * static_cast<long double>(pitch) + over) + comp / 2;
        runStart = static_cast<float>(snap(startExact));
      }
    }
    if (laserOn) {
      bool end = (yc == 0 && here == 0) || (yc == 1 && (here == 0 || above == 0)) ||
                 (yc == 2 && (here == 0 || above == 0 || below == 0));
      if (end) {
        laserOn = false;
        const long double endExact = ((x - 1) * static_cast<long double>(pitch) + over) - comp / 2;
        const auto runEnd = static_cast<float>(snap(endExact));
        if (static_cast<long double>(runEnd) > static_cast<long double>(runStart) + static_cast<long double>(pitch) / 2)
          runs.push_back({startExact, endExact, runStart, runEnd});
      }
    }
  }
  if (laserOn) {
    const long double endExact = (W - 1) * static_cast<long double>(pitch) + over;
    runs.push_back({startExact, endExact, runStart, static_cast<float>(snap(endExact)), true});
  }
  return runs;
}

std::string single(long double placed) { return formatSingle(static_cast<float>(placed)); }

// A row as it has always been written: from X0 to the sweep end, then the
// rapid move to X0 of the row above.
void plainRow(std::string& out, const std::vector<Run>& runs, const Settings& s, long double sweepEnd, std::int32_t H,
              std::int32_t y, float pitch, bool forwardRowEnds) {
  out += "G1 ";
  for (const Run& run : runs) {
    if (forwardRowEnds && goesBack(run, run.start, run.end))
      out += runText(formatSingle(run.end), formatSingle(run.start), s);
    else
      out += runText(formatSingle(run.start), formatSingle(run.end), s);
  }
  out.append("X").append(formatDouble(static_cast<double>(snap(sweepEnd)))).append(" S0\n");
  out.append("G0 X0 Y")
      .append(formatSingle(static_cast<float>(snap(static_cast<long double>(H - y) * pitch))))
      .append("\n");
}

// A row as the options sweep it: a rapid move to its start, then its runs
// left to right, or right to left with the offset added to every X.
void optionRow(std::string& out, const std::vector<Run>& runs, const Settings& s, const Options& o,
               long double sweepEnd, bool reversed, const std::string& y) {
  const long double margin = std::max(0.0L, static_cast<long double>(s.overscanMm));
  const long double offset = reversed ? o.reverseOffsetMm : 0;
  auto place = [offset](long double exact) { return snap(offset != 0 ? exact + offset : exact); };
  long double left = 0, right = sweepEnd;
  std::string leftText = reversed ? single(place(0)) : "0";
  std::string rightText = formatDouble(static_cast<double>(place(sweepEnd)));
  if (o.sweep == Sweep::kTrimmed) {
    left = std::max(0.0L, runs.front().startExact - margin);
    right = std::min(sweepEnd, runs.back().endExact + margin);
    leftText = single(place(left));
    rightText = single(place(right));
  }
  auto skipped = [&](const Run& before, const Run& after) {
    return o.skipBlankMm && static_cast<long double>(after.start) - static_cast<long double>(before.end) >
                                static_cast<long double>(*o.skipBlankMm);
  };
  out += "G0 X" + (reversed ? rightText : leftText) + " Y" + y + "\nG1 ";
  if (!reversed) {
    for (std::size_t k = 0; k < runs.size(); ++k) {
      const bool rapid = k > 0 && skipped(runs[k - 1], runs[k]);
      if (goesBack(runs[k], runs[k].start, runs[k].end))
        out += runText(formatSingle(runs[k].end), formatSingle(runs[k].start), s, rapid);
      else
        out += runText(formatSingle(runs[k].start), formatSingle(runs[k].end), s, rapid);
    }
    out += std::string("X") + rightText + " S0\n";
    return;
  }
  for (std::size_t k = runs.size(); k-- > 0;) {
    const bool rapid = k + 1 < runs.size() && skipped(runs[k], runs[k + 1]);
    const long double start = place(runs[k].startExact), end = place(runs[k].endExact);
    if (goesBack(runs[k], start, end))
      out += runText(single(start), single(end), s, rapid);
    else
      out += runText(single(end), single(start), s, rapid);
  }
  out += std::string("X") + leftText + " S0\n";
}

}  // namespace

std::string referenceProgram(const BinaryRaster& raster, const Settings& s, const Options& o) {
  const float pitch = static_cast<float>(static_cast<long double>(25.4) / s.dpi);
  const std::int32_t W = static_cast<std::int32_t>(raster.width());
  const std::int32_t H = static_cast<std::int32_t>(raster.height());
  const std::int8_t yc = s.yCompensationLines;
  const long double sweepEnd = 2 * static_cast<long double>(s.overscanMm) + W * static_cast<long double>(pitch);
  const bool plain = o.sweep == Sweep::kFull && o.direction == Direction::kOneWay && !o.skipBlankMm;
  const bool asWithoutOptions = plain && o.mirror == Mirror::kNone && !o.negative && o.passes == 1;
  const Board board{raster, o};

  std::string out = "G90\n";
  const std::string firstY =
      yc == 2 ? formatDouble(static_cast<double>(std::floor(1000 * static_cast<long double>(pitch)) / 1000)) : "0";
  out += "G0 X0 Y" + firstY + " " + s.speedCommand + "\n" + s.laserModeCommand + "\nM8\n";

  std::int32_t first = H - 1, last = 0;
  if (yc == 1) last = 1;
  if (yc == 2) first = H - 2, last = 1;

  std::int8_t here = 0, above = 0, below = 0;
  for (int pass = 1; pass <= o.passes; ++pass) {
    if (o.passes > 1) {
      out += "(pass " + std::to_string(pass) + " of " + std::to_string(o.passes) + ")\n";
      if (pass > 1 && plain) out += "G0 X0 Y" + firstY + "\n";
    }
    long swept = 0;
    for (std::int32_t y = first; y >= last; --y) {
      const std::vector<Run> runs = runsOfRow(board, s, pitch, y, here, above, below);
      if (plain) {
        plainRow(out, runs, s, sweepEnd, H, y, pitch, !asWithoutOptions);
        continue;
      }
      if (o.sweep == Sweep::kTrimmed && runs.empty()) continue;
      const bool reversed = o.direction == Direction::kBoth && swept++ % 2 == 1;
      const std::string rowY = formatSingle(static_cast<float>(snap(static_cast<long double>(H - 1 - y) * pitch)));
      optionRow(out, runs, s, o, sweepEnd, reversed, rowY);
    }
  }
  out += "M5\nM9\nM2\n";
  return out;
}

}  // namespace vemo::testing
