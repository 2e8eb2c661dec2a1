// The console report of an inspection: one "label  value" line per figure,
// warnings after the program's figures, then the check's counts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "inspect/artwork_check.h"
#include "inspect/program_figures.h"
#include "inspect/program_reader.h"
#include "inspect/row_pitch.h"

namespace vemo::inspect {

struct ProgramSummary {
  std::string name;
  const ProgramText& text;
  const ProgramFigures& figures;
  const PitchFinding& pitch;
  std::optional<double> seconds;
  std::optional<double> feedMmPerMin;
  std::optional<double> rapidMmPerMin;  // stated; else rapid moves go at the feed rate
  double accelerationMmPerS2;
  std::uint64_t firstMoveWithoutFeedLine;
};

// "label" padded to the value column, the value, a line feed.
std::string reportLine(const std::string& label, const std::string& value);

// 1.1 s, 12 min 05 s, 2 h 03 min 09 s.
std::string durationText(double seconds);

// The figures of the program, then its warnings.
std::string summaryText(const ProgramSummary& summary);

// "name, W x H pixels", with the scale when the picture is scaled down.
std::string pictureText(const std::string& name, std::int64_t width, std::int64_t height, std::int64_t scale);

std::string checkText(const CheckCounts& counts);

}  // namespace vemo::inspect
