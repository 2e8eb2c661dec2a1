/*
 * Feeds one reader line by line, telling it whether a line feed closed each line.
 */
#include "support/program_text.h"

namespace vemo::testing {

inspect::ProgramText readProgramText(std::string_view program, std::vector<inspect::MotionSink*> sinks) {
  inspect::ProgramReader reader(std::move(sinks));
  while (!program.empty()) {
    // "G90\nM2" gives "G90" with a line feed, then "M2" without: npos makes substr take the rest.
    std::size_t end = program.find('\n');
    bool lineFeed = end != std::string_view::npos;
    reader.line(program.substr(0, end), lineFeed);
    program.remove_prefix(lineFeed ? end + 1 : program.size());
  }
  return reader.finish();
}

}  // namespace vemo::testing
