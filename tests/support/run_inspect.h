// Running the built vemo-inspect in a scratch folder.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "support/process.h"

namespace vemo::testing {

// Runs vemo-inspect with `args` in `workDir`, standard input from /dev/null;
// `beforeExec` and `environment` as for runVemo.
inline RunResult runInspect(const std::string& workDir, const std::vector<std::string>& args,
                            void (*beforeExec)() = nullptr, const std::vector<std::string>& environment = {}) {
  return runProgram(VEMO_INSPECT_BINARY, workDir, args, beforeExec, environment);
}

// The job time of vemo-inspect's summary in seconds ("2 h 03 min 09 s",
// "12 min 05 s", "4.2 s"); -1 when the summary has none.
inline double jobTimeSeconds(const std::string& summary) {
  const std::size_t at = summary.find("Job time            ");
  if (at == std::string::npos) return -1;
  const char* text = summary.c_str() + at + 20;
  int hours = 0, minutes = 0, seconds = 0;
  double tenths = 0;
  if (std::sscanf(text, "%d h %d min %d s", &hours, &minutes, &seconds) == 3)
    return hours * 3600.0 + minutes * 60 + seconds;
  if (std::sscanf(text, "%d min %d s", &minutes, &seconds) == 2) return minutes * 60.0 + seconds;
  if (std::sscanf(text, "%lf s", &tenths) == 1) return tenths;
  return -1;
}

}  // namespace vemo::testing
