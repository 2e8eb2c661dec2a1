// The console report of an inspection: one "label  value" line per figure,
// warnings after the program's figures, then the check's counts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "inspect/artwork_check.h"
#include "inspect/job_time.h"
#include "inspect/machine_figures.h"
#include "inspect/program_figures.h"
#include "inspect/program_reader.h"
#include "inspect/row_pitch.h"

namespace vemo::inspect {

struct ProgramSummary {
  std::string name;
  const ProgramText& text;
  const ProgramFigures& figures;
  const PitchFinding& pitch;
  const JobTime& time;
  const MachineFigures& machine;
  // Where the machine's figures come from ("grbl.txt", "assumed (no
  // --machine)", "grbl.txt, with --rapid"), and the settings a listing
  // does not hold.
  std::string machineSource;
  const std::vector<int>& unlisted;
};

// "label" padded to the value column, the value, a line feed.
std::string reportLine(const std::string& label, const std::string& value);

// 1.1 s, 12 min 05 s, 2 h 03 min 09 s.
std::string durationText(double seconds);

// What the job time takes of the machine, as the summary shows it.
std::string machineText(const std::string& source, const MachineFigures& machine, const std::vector<int>& unlisted);

// "12 min 05 s (feed 2400 mm/min, ...)", or why it is not known.
std::string jobTimeText(const JobTime& time);

// The figures of the program, then its warnings.
std::string summaryText(const ProgramSummary& summary);

// "name, W x H pixels", with the scale when the picture is scaled down.
std::string pictureText(const std::string& name, std::int64_t width, std::int64_t height, std::int64_t scale);

std::string checkText(const CheckCounts& counts);

}  // namespace vemo::inspect
