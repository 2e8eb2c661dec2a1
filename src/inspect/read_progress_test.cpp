/*
 * Drives the progress printer with a scripted clock and compares what it wrote to a temporary
 * file.
 */
#include "inspect/read_progress.h"

#include <gtest/gtest.h>

namespace vemo::inspect {
namespace {

struct Progress {
  std::vector<double> times;  // what the clock says, call by call
  std::size_t next = 0;

  // The constructor takes the first time and each update one more, so times needs one entry more
  // than updates; at() throws if they run out.
  std::string run(const std::vector<std::uint64_t>& updates) {
    std::FILE* out = std::tmpfile();
    {
      ReadProgress progress("big.nc", 1000, out, [this] { return times.at(next++); });
      for (std::uint64_t bytes : updates) progress.update(bytes);
      progress.finish();
    }
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
    std::fclose(out);
    return text;
  }
};

TEST(ReadProgress, SilentForAShortRead) {
  Progress p{{10, 10.3, 10.6, 10.99}};
  EXPECT_EQ(p.run({300, 600, 1000}), "");
}

TEST(ReadProgress, ALineASecondAfterTheFirst) {
  // Start, then updates at 0.5, 1.2, 1.5, 2.1 and 2.3 seconds.
  Progress p{{0, 0.5, 1.2, 1.5, 2.1, 2.3}};
  // 2.1 is only 0.9 seconds after the line at 1.2, so 500 bytes print nothing.
  EXPECT_EQ(p.run({100, 250, 400, 500, 900}), "Reading big.nc: 25%\nReading big.nc: 90%\nReading big.nc: 100%\n");
}

}  // namespace
}  // namespace vemo::inspect
