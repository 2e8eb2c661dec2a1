// Running the built vemo-inspect in a scratch folder.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

namespace vemo::inspect::testing {

// Runs vemo-inspect with `args` in `workDir`, standard input from /dev/null.
vemo::testing::RunResult runInspect(const std::string& workDir, const std::vector<std::string>& args);

}  // namespace vemo::inspect::testing
