// Running the built vemo-inspect in a scratch folder.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

namespace vemo::testing {

// Runs vemo-inspect with `args` in `workDir`, standard input from /dev/null;
// `beforeExec` runs in the child just before the program starts.
inline RunResult runInspect(const std::string& workDir, const std::vector<std::string>& args,
                            void (*beforeExec)() = nullptr) {
  return runProgram(VEMO_INSPECT_BINARY, workDir, args, beforeExec);
}

}  // namespace vemo::testing
