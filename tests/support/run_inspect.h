// Running the built vemo-inspect in a scratch folder.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

namespace vemo::testing {

// Runs vemo-inspect with `args` in `workDir`, standard input from /dev/null.
RunResult runInspect(const std::string& workDir, const std::vector<std::string>& args);

}  // namespace vemo::testing
