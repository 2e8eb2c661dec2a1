// One run of the converter, from the command line to the finished program.
#pragma once

namespace vemo {

// Never returns when the run stops early; returns the exit status of a
// completed run.
int runConverter(int argc, const char* const* argv);

}  // namespace vemo
