// Reading a whole machine program from a string, as vemo-inspect reads a
// file, for the tests.
#pragma once

#include <string_view>
#include <vector>

#include "inspect/program_reader.h"

namespace vemo::testing {

inspect::ProgramText readProgramText(std::string_view program, std::vector<inspect::MotionSink*> sinks);

}  // namespace vemo::testing
