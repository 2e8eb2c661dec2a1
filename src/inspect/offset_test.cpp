/*
 * Writes the reverse offset test as program text and words its summary. offsetTest goes through
 * the blocks from the bottom up, row by row, and each row crosses the full width with the laser on
 * only at the ticks. The offset from barOffsetMm goes into reversed rows alone, so the rows burned
 * left to right are the reference they are compared with. The summary takes its offsets from the
 * same function and so agrees with the program.
 */
#include "inspect/offset_test.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "gcode/scan_geometry.h"
#include "inspect/frame_program.h"
#include "inspect/report.h"
#include "settings/quoted.h"

namespace vemo::inspect {
namespace {

// From one bar's left edge to the next, which leaves a gap of 1 mm between ticks.
constexpr double kBarSpacingMm = 2;
constexpr double kTickMm = 1;  // a bar's width
// A block of rows of one direction is about half a millimetre tall, at
// least four rows; the bars are eight blocks tall, the long ones two more.
constexpr double kBlockMm = 0.5;
constexpr int kLeastBlockRows = 4;
constexpr int kBarBlocks = 8;
constexpr int kLongBarBlocks = 2;

bool longBar(int bar) { return bar % kLongBarEvery == 0; }

std::string hundredths(double mm) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", mm);
  return text;
}

// Numbers with a tens digit of 1 take "th" whatever their last digit: 11th, but 21st.
std::string ordinal(int n) {
  const int last = n % 10, tens = n / 10 % 10;
  return std::to_string(n) + (tens == 1 ? "th" : last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th");
}

}  // namespace

// Bar 8, for example: (-10 + 8 * 2) / 100 = 0.06.
double barOffsetMm(int bar) {
  // In whole hundredths, so that the bar at 0 is 0 exactly.
  return (std::lround(kFirstOffsetMm * 100) + bar * std::lround(kOffsetStepMm * 100)) / 100.0;
}

OffsetTest offsetTest(const Settings& settings) {
  const double pitch = pixelPitchMm(settings.dpi);
  // At a pitch of 0.1 mm this gives 5 rows; at 1 mm it would round to 1, and the least of 4 holds.
  const int blockRows = std::max(kLeastBlockRows, static_cast<int>(std::lround(kBlockMm / pitch)));
  const double runUp = std::max(static_cast<double>(settings.overscanMm), kShortestRunUpMm);
  // With a run-up of 5 mm: 5 + 25 * 2 + 1 + 5 = 61 mm.
  const double rowEnd = runUp + (kOffsetBars - 1) * kBarSpacingMm + kTickMm + runUp;
  const std::string power = " " + settings.powerCommand + "\n";

  std::string out = "G90\nG0 X0 Y0 " + settings.speedCommand + "\n" + settings.laserModeCommand + "\nM8\n";
  out += "(reverse offset test: " + std::to_string(kOffsetBars) + " bars from " + frameNumber(barOffsetMm(0)) + " to " +
         frameNumber(barOffsetMm(kOffsetBars - 1)) + " mm)\n";
  int row = 0;
  double y = 0;
  for (int block = 0; block < kLongBarBlocks + kBarBlocks; ++block) {
    // Below the bars the long ones alone, left to right; then the blocks
    // both ways in turn.
    const bool longOnly = block < kLongBarBlocks;
    // Blocks 0 and 1 hold the long bars alone; from block 2 on the even ones run left to right and
    // the odd ones back.
    const bool reversed = !longOnly && (block - kLongBarBlocks) % 2 == 1;
    for (int k = 0; k < blockRows; ++k, ++row) {
      // Worked out from the row number rather than by adding up pitches, so rounding does not
      // build up over the rows.
      y = static_cast<double>(snapDown(static_cast<long double>(row) * pitch));
      out.append("G0 X")
          .append(reversed ? frameNumber(rowEnd) : "0")
          .append(" Y")
          .append(frameNumber(y))
          .append("\nG1 ");
      for (int i = 0; i < kOffsetBars; ++i) {
        // A reversed row takes the bars from the right, so that X only falls along it.
        const int bar = reversed ? kOffsetBars - 1 - i : i;
        if (longOnly && !longBar(bar)) continue;
        const double left = runUp + bar * kBarSpacingMm + (reversed ? barOffsetMm(bar) : 0);
        const double from = reversed ? left + kTickMm : left, to = reversed ? left : left + kTickMm;
        // The head moves dark to the near edge of the tick, then burns to its far edge. The G1 at
        // the start of the row stays in force for all of these lines.
        out.append("X").append(frameNumber(from)).append(" S0\nX").append(frameNumber(to)).append(power);
      }
      out.append("X").append(reversed ? "0" : frameNumber(rowEnd)).append(" S0\n");
    }
  }
  out += "M5\nM9\nM2\n";
  // The height is the Y of the last row, so 50 rows at 0.1 mm give 4.9 mm, not 5.
  return {out, rowEnd, y};
}

std::string offsetTestText(const std::string& path, const OffsetTest& test, const Settings& settings) {
  std::string offsets, places;
  for (int bar = 0; bar < kOffsetBars; bar += kLongBarEvery) {
    // The last long bar is the one with no other within kOffsetBars: 25 + 5 reaches past 26, so "
    // and " goes before it.
    const char* joint = bar == 0 ? "" : bar + kLongBarEvery >= kOffsetBars ? " and " : ", ";
    offsets += joint + hundredths(barOffsetMm(bar));
    places += joint + ordinal(bar + 1);
  }
  return reportLine("Offset test", path + ", " + frameNumber(test.widthMm) + " x " + frameNumber(test.heightMm) +
                                       " mm, laser mode " + quoted(settings.laserModeCommand) + ", power " +
                                       quoted(settings.powerCommand) + ", speed " + quoted(settings.speedCommand)) +
         reportLine("Bars", std::to_string(kOffsetBars) + ", the reverse offset " + hundredths(barOffsetMm(0)) +
                                " mm at the left, " + hundredths(kOffsetStepMm) + " mm more each bar") +
         reportLine("Long bars", offsets + " mm: the " + places + " from the left");
}

std::string offsetReadingText() {
  return reportLine("Reading", "the bar whose edges run straight up, its blocks in line: its offset goes in") +
         reportLine("", "VemoOptions.cfg as \"reverse offset = <offset>\" (for this feed)");
}

}  // namespace vemo::inspect
