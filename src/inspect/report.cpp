/*
 * Turns finished figures into the text of the console report; nothing is measured here.
 * summaryText builds the main report from top to bottom, with pitchText, headerText, machineText
 * and jobTimeText supplying their parts, and adds its warnings after the labelled lines.
 * reportLine sets the two-column layout for all of them, and an empty label makes a line continue
 * the one above. pictureText and checkText serve a comparison of pixels and do not depend on the
 * summary.
 */
#include "inspect/report.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "gcode/scan_geometry.h"
#include "inspect/header_facts.h"
#include "numtext/numtext.h"

namespace vemo::inspect {
namespace {

constexpr std::size_t kValueColumn = 20;

// Cuts its result at 127 characters, so it is for numbers and short fixed words. Texts of any
// length, such as the quoted settings texts, are joined as strings instead.
std::string printed(const char* format, auto... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// The parameter is long double because %Lf needs exactly that type; a double passed here is
// converted first.
std::string millimetres(long double value) { return printed("%.3Lf mm", value); }

// The cases go from least to most known: no steps, uneven steps, an even pitch that matches a
// whole dpi, and an even pitch that does not.
std::string pitchText(const PitchFinding& pitch) {
  if (pitch.steps == 0) return "unknown: no row steps";
  if (!pitch.even)
    return printed("unknown: the row steps are uneven (first at line %llu), mean step %.6g mm",
                   static_cast<unsigned long long>(pitch.firstUnevenLine), pitch.pitchMm);
  std::string steps =
      printed(", from %llu row step%s", static_cast<unsigned long long>(pitch.steps), pitch.steps == 1 ? "" : "s");
  if (pitch.dpi > 0) {
    std::string others;
    // Rounded coordinates can suit several resolutions; the range is shown only when it holds more
    // than one.
    if (pitch.fewestDpi < pitch.mostDpi)
      others = "; the steps allow " + std::to_string(pitch.fewestDpi) + " to " + std::to_string(pitch.mostDpi);
    return formatSingle(static_cast<float>(pitch.pitchMm)) + " mm (" + std::to_string(pitch.dpi) + " dpi" + others +
           ")" + steps;
  }
  // 25.4 mm are an inch, so a pitch of 0.1 mm over 2 steps reads "0.1 mm (about 254.0 dpi), from 2
  // row steps".
  return printed("%.6g mm (about %.1f dpi)", pitch.pitchMm, 25.4 / pitch.pitchMm) + steps;
}

std::string warning(const std::string& text) { return "Warning: " + text + "\n"; }

// G21 and the header's comments, and what the header says held against
// the row steps.
std::string headerText(const ProgramSummary& s) {
  std::string out;
  if (s.text.millimetres) out += reportLine("Units", "mm (G21)");
  for (std::size_t k = 0; k < s.text.headerComments.size(); ++k)
    out += reportLine(k == 0 ? "Header" : "", quoted(s.text.headerComments[k]));
  const HeaderFacts facts = readHeaderFacts(s.text.headerComments);
  // Written with ! so that a dpi that is not a number is passed over like zero and negative ones,
  // before a pitch is worked out from it.
  if (!facts.dpi || !(*facts.dpi > 0)) return out;
  const double pitchMm = pixelPitchMm(static_cast<float>(*facts.dpi));
  const std::string said = "the header's " + formatSingle(static_cast<float>(*facts.dpi)) + " dpi";
  // Without an even pitch there is nothing to hold the header against, so it is neither confirmed
  // nor doubted.
  if (s.pitch.steps == 0 || !s.pitch.even) return out;
  // The low end belongs to the range and the high end does not.
  if (pitchMm >= s.pitch.lowMm && pitchMm < s.pitch.highMm)
    return out + reportLine("Header's pitch", formatSingle(static_cast<float>(pitchMm)) + " mm: fits the row steps");
  return out + warning(said + " gives a pitch of " + formatSingle(static_cast<float>(pitchMm)) +
                       " mm, which does not fit the program's row steps");
}

std::string stopCauseText(StopCause cause) {
  // No default case, so a compiler that checks switches can point out a StopCause that has no text
  // yet.
  switch (cause) {
    case StopCause::kLaserOrCoolant:
      return "a change of the laser's state or of the coolant";
    case StopCause::kPowerWithoutAxes:
      return "an S word on a line without axis words";
    case StopCause::kPowerInSpindleMode:
      return "a change of power with laser mode off; in laser mode, $32=1, it goes on";
    case StopCause::kConstantPowerMode:
      return "G0 and G1 changed on a line without axis words with M3; with M4 it goes on";
    case StopCause::kConstantPowerNoStep:
      return "a move of no whole step with M3; with M4 it goes on";
  }
  return "";
}

// "6000 mm/min", or "X 6000, Y 4000 mm/min" where the axes differ.
std::string perAxis(const double (&values)[2], const char* unit) {
  // Compared exactly, so two values that differ only beyond the six digits of %g still print as
  // two axes.
  if (values[kX] == values[kY]) return printed("%g %s", values[kX], unit);
  return printed("X %g, Y %g %s", values[kX], values[kY], unit);
}

}  // namespace

std::string reportLine(const std::string& label, const std::string& value) {
  std::string line = label;
  // Pads the label to the value column, or to one space past a label too long for it: "Machine"
  // gets 13 spaces, a label of 20 characters gets one.
  line.resize(std::max(kValueColumn, label.size() + 1), ' ');
  return line + value + "\n";
}

std::string durationText(double seconds) {
  // From 59.95 on, one decimal would round to "60.0 s"; such times go on to the minutes below and
  // read "1 min 00 s".
  if (seconds < 59.95) return printed("%.1f s", seconds);
  // Beyond whole seconds that count (a feed of a millionth of a mm/min).
  if (!(seconds < 1e15)) return printed("%.3g h", seconds / 3600);
  // Rounded before it is split, so that 119.6 seconds become 120 and read "2 min 00 s", never "1
  // min 60 s".
  auto whole = static_cast<long long>(std::llround(seconds));
  if (whole < 3600) return printed("%lld min %02lld s", whole / 60, whole % 60);
  return printed("%lld h %02lld min %02lld s", whole / 3600, whole / 60 % 60, whole % 60);
}

std::string machineText(const std::string& source, const MachineFigures& machine, const std::vector<int>& unlisted) {
  std::string out = reportLine("Machine", source + ": rapid " + perAxis(machine.maxRateMmPerMin, "mm/min") +
                                              ", acceleration " + perAxis(machine.accelerationMmPerS2, "mm/s^2"));
  out += reportLine(
      "", printed("junction deviation %g mm, ", machine.junctionDeviationMm) + perAxis(machine.stepsPerMm, "steps/mm") +
              (machine.laserMode ? ", laser mode" : ", laser mode off") +
              (machine.idleLockMs == kIdleLockKeepsMotorsOn ? std::string(", motors kept on without an idle lock")
                                                            : printed(", idle lock %d ms", machine.idleLockMs)));
  if (!unlisted.empty()) {
    std::string numbers;
    // Each number brings its own leading space: 11 and 32 give "assumed for $11 $32, which it does
    // not list".
    for (int number : unlisted) numbers += " $" + std::to_string(number);
    out += reportLine("", "assumed for" + numbers + ", which it does not list");
  }
  return out;
}

std::string jobTimeText(const JobTime& time) {
  if (!time.seconds) return "unknown: no feed rate (an F word) before the first move";
  // A job of rapid moves alone has a time but no first feed, hence the second wording.
  return durationText(*time.seconds) +
         (time.firstFeedMmPerMin ? printed(" (feed %g mm/min, as Grbl 1.1 plans it)", *time.firstFeedMmPerMin)
                                 : " (no feed moves, as Grbl 1.1 plans it)");
}

std::string summaryText(const ProgramSummary& s) {
  const ProgramFigures& f = s.figures;
  auto count = [](std::uint64_t n) { return std::to_string(n); };
  std::string out = reportLine("Program", s.name);
  out += reportLine("Lines", count(s.text.lines) + " (" + count(s.text.bytes) + " bytes)");
  std::string rows = count(f.rowsSwept);
  // One of the two counts is above zero in here, so kinds[0] exists. Ten rows with five swept
  // backwards read "10 (5 right to left)".
  if (f.rowsRightToLeft > 0 || f.rowsStartingAwayFromX0 > 0) {
    std::vector<std::string> kinds;
    if (f.rowsRightToLeft > 0) kinds.push_back(count(f.rowsRightToLeft) + " right to left");
    if (f.rowsStartingAwayFromX0 > 0)
      kinds.push_back(count(f.rowsStartingAwayFromX0) + " left to right starting away from X0");
    rows += " (" + kinds[0] + (kinds.size() > 1 ? ", " + kinds[1] : "") + ")";
  }
  out += reportLine("Rows swept", rows);
  if (f.blankSpansCrossed > 0) out += reportLine("Blank spans", count(f.blankSpansCrossed) + " crossed by rapid moves");
  if (s.text.passComments > 0) out += reportLine("Passes", count(s.text.passComments));
  out += reportLine("Burning moves", count(f.burningMoves));
  out += reportLine("Burned length", millimetres(f.burnedMm));
  out += reportLine("Travel length", millimetres(f.travelMm));
  // The bounds are printed only if the program has a position at all; otherwise they would
  // describe no place.
  out += reportLine("Bounding box", f.anyPosition ? printed("X %.3f to %.3f mm, Y %.3f to %.3f mm, overscan included",
                                                            f.minXMm, f.maxXMm, f.minYMm, f.maxYMm)
                                                  : "none: the program does not move");
  out += reportLine("Laser mode text", quoted(s.text.laserModeText));
  out += reportLine("Speed text", quoted(s.text.speedText));
  if (s.text.powerTexts.empty()) out += reportLine("Power text", "none: no burning move");
  for (std::size_t i = 0; i < s.text.powerTexts.size(); ++i) {
    // Both lists share the index of the power text. The list of counts may be shorter, and a text
    // without a count is shown with 0 moves.
    std::uint64_t moves = i < f.movesPerPower.size() ? f.movesPerPower[i] : 0;
    out += reportLine(i == 0 ? "Power text" : "",
                      quoted(s.text.powerTexts[i]) + " on " + count(moves) + (moves == 1 ? " move" : " moves"));
  }
  out += reportLine("Pixel pitch", pitchText(s.pitch));
  out += headerText(s);
  out += machineText(s.machineSource, s.machine, s.unlisted);
  out += reportLine("Job time", jobTimeText(s.time));

  // Each warning below depends on its own figures alone, so several can appear, in this fixed
  // order.
  if (s.text.longLines > 0)
    out +=
        warning(count(s.text.longLines) + (s.text.longLines == 1 ? " line does" : " lines do") +
                " not fit a controller's 80-character line buffer (first at line " + count(s.text.firstLongLine) + ")");
  if (f.burningRapids > 0)
    out += warning(count(f.burningRapids) + (f.burningRapids == 1 ? " burning move runs" : " burning moves run") +
                   " with G0 in force, at rapid rate (first at line " + count(f.firstBurningRapidLine) + ")");
  if (s.time.firstMoveWithoutFeedLine > 0)
    out += warning("G1 moves come before any feed rate (first at line " + count(s.time.firstMoveWithoutFeedLine) +
                   "): a controller refuses them");
  if (s.time.stops > 0)
    out += warning("the head comes to a full stop " + count(s.time.stops) + (s.time.stops == 1 ? " time" : " times") +
                   " where the controller empties its planner (first at line " + count(s.time.firstStopLine) + ": " +
                   stopCauseText(s.time.firstStopCause) + ")");
  // At most one of these two pitch warnings is given, as inOrder decides between them. Both ask
  // for steps > 0, since without row steps there is nothing to call uneven.
  if (s.pitch.steps > 0 && !s.pitch.even && s.pitch.inOrder)
    out += warning("the rows do not step up by one pitch each (first at line " + count(s.pitch.firstUnevenLine) +
                   "): a row is missing, repeated or moved");
  if (s.pitch.steps > 0 && !s.pitch.even && !s.pitch.inOrder)
    out += warning("the rows do not lie a whole number of pitches apart (first at line " +
                   count(s.pitch.firstUnevenLine) + "): a row is moved");
  return out;
}

// Returns no line feed, unlike reportLine. A scale of 4 adds ", each for 4 x 4 places"; a scale of
// 1 adds nothing.
std::string pictureText(const std::string& name, std::int64_t width, std::int64_t height, std::int64_t scale) {
  std::string text = name + ", " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
  if (scale > 1) text += ", each for " + std::to_string(scale) + " x " + std::to_string(scale) + " places";
  return text;
}

std::string checkText(const CheckCounts& c) {
  std::string out = reportLine("Pixels to burn", std::to_string(c.toBurn));
  out += reportLine("Pixels burned", std::to_string(c.burned));
  std::string extra = std::to_string(c.extra);
  // The pixels outside are shown as a share of the extra ones and not added to them: 12 extra with
  // 3 outside read "12 (3 beyond the artwork's edges)".
  if (c.outside > 0) extra += " (" + std::to_string(c.outside) + " beyond the artwork's edges)";
  out += reportLine("Burned, should not", extra);
  out += reportLine("Not burned, should", std::to_string(c.missing));
  return out;
}

}  // namespace vemo::inspect
