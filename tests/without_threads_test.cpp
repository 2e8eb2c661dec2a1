// Where no thread can be started, the converter makes the same program on
// its own thread: the row bands, the row placer beside the PNG decoder, the
// page filler and the column texts all give way.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/images.h"
#include "support/process.h"
#include "support/transcript.h"

namespace vemo::testing {
namespace {

std::vector<std::string> withoutThreads() {
  // A sanitized converter must let the shim come before its runtime.
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {std::string("LD_PRELOAD=") + VEMO_NO_THREADS,
          std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0"};
}

// A colour board of 4.2 Mpixel, tall enough for its rows to be made in
// bands: a lit run wandering across every row, and a second one on every
// third row.
GreyRows wanderingRuns(std::uint32_t width, std::uint32_t height) {
  GreyRows rows(height, std::vector<std::uint8_t>(width, 0));
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint32_t from = y * 7 % (width - 60);
    std::fill_n(rows[y].begin() + from, 50, 255);
    if (y % 3 == 0) std::fill_n(rows[y].begin() + (from + width / 2) % (width - 20), 12, 255);
  }
  return rows;
}

// Plain rows, and sweeps both ways, whose right-to-left column texts are
// made on a thread of its own.
TEST(WithoutThreads, TheProgramIsTheSame) {
  for (const char* options : {"", "sweep = trimmed\ndirection = both\nskip blank = 10\n"}) {
    SCOPED_TRACE(options);
    ScratchDir with, without;
    for (const ScratchDir* d : {&with, &without}) {
      writeFile(*d / "Vemo.cfg", settingsText(plainSettings()));
      if (*options) writeFile(*d / "VemoOptions.cfg", options);
      ASSERT_TRUE(saveColour(*d / "board.png", FIF_PNG, wanderingRuns(2100, 2000), 30));
    }
    const RunResult expected = runVemo(with.path(), {"board.png"});
    ASSERT_EQ(expected.status, 0) << expected.err;
    const RunResult run = runVemo(without.path(), {"board.png"}, nullptr, withoutThreads());
    EXPECT_EQ(run.out, expected.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readFile(without / "board.nc"), readFile(with / "board.nc"));
    EXPECT_GT(readFile(with / "board.nc").size(), 50000u);
  }
}

}  // namespace
}  // namespace vemo::testing
