// vemo-inspect's program reader on any text, line by line as it reads a
// file, with the figures and the job time taken from its moves. It must
// either refuse the text as malformed or read it; what it reads must hold
// together: every line and byte counted, every coordinate within the reach
// of a machine, the job time finite and not negative.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "inspect/job_time.h"
#include "inspect/program_figures.h"
#include "inspect/program_reader.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

// Every move's ends within the reach the reader allows.
class ReachCheck : public vemo::inspect::MotionSink {
 public:
  void motion(const vemo::inspect::Motion& m) override {
    for (double v : {m.fromX, m.fromY, m.toX, m.toY})
      if (!(std::fabs(v) <= vemo::inspect::kFarthestMm)) fail("a coordinate beyond the reach was read");
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vemo::inspect;
  std::string_view program(reinterpret_cast<const char*>(data), size);
  FigureCounter figures;
  JobTimer timer(kAssumedMachine);
  ReachCheck reach;
  ProgramReader reader({&figures, &timer, &reach});
  std::uint64_t lines = 0;
  bool longLine = false;
  try {
    while (!program.empty()) {
      const std::size_t end = program.find('\n');
      const bool lineFeed = end != std::string_view::npos;
      const std::string_view line = program.substr(0, end);
      longLine = longLine || line.size() > kLongestLine;
      ++lines;
      reader.line(line, lineFeed);
      program.remove_prefix(lineFeed ? end + 1 : program.size());
    }
    const ProgramText text = reader.finish();
    if (longLine) fail("a line longer than any program holds was read");
    if (text.lines != lines) fail("the lines are miscounted");
    if (text.bytes != size) fail("the bytes are miscounted");
    if (const std::optional<double> seconds = timer.finish().seconds;
        seconds && !(*seconds >= 0 && std::isfinite(*seconds)))
      fail("a job time that is negative or not finite");
  } catch (const MalformedProgram& e) {
    if (e.line() == 0 || e.line() > lines + 1) fail("a fault named on a line the text does not have");
  }
  return 0;
}
