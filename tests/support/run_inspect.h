// Running the built vemo-inspect in a scratch folder.
#pragma once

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

}  // namespace vemo::testing
