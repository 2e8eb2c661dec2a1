// The guess is near the program the writer makes, for the kinds of board
// whose programs are large: a program many times the guess, or a small
// part of it, would make the zeros ahead of it cost more than they save.
#include "gcode/program_size_guess.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/program_writing.h"
#include "support/string_program.h"

namespace vemo {
namespace {

Settings boardSettings(float dpi) {
  Settings settings;
  settings.dpi = dpi;
  settings.overscanMm = 3;
  settings.laserModeCommand = "M4";
  settings.powerCommand = "S1000";
  settings.speedCommand = "F2400";
  return settings;
}

// Rows of runs and gaps of random lengths up to `longest` pixels; none lit
// with `longest` 0.
BinaryRaster board(std::uint32_t width, std::uint32_t height, std::uint32_t longest, unsigned seed) {
  std::optional<BinaryRaster> raster = BinaryRaster::blank(width, height);
  std::mt19937 random(seed);
  for (std::uint32_t y = 0; longest > 0 && y < height; ++y) {
    bool lit = false;
    for (std::uint32_t x = 0; x < width; lit = !lit) {
      const std::uint32_t length = 1 + random() % longest;
      for (std::uint32_t k = 0; k < length && x < width; ++k, ++x)
        if (lit) raster->line(y)[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
  }
  return std::move(*raster);
}

TEST(ProgramSizeGuess, ComesNearTheProgram) {
  Options twice;
  twice.passes = 2;
  struct Case {
    const char* name;
    float dpi;
    std::uint32_t width, height, longest;
    Options options;
  };
  const Case cases[] = {
      {"fine tracks at 1200 dpi", 1200, 6000, 300, 40, {}},
      {"wide copper at 600 dpi", 600, 3000, 300, 400, {}},
      {"no copper", 1200, 6000, 300, 0, {}},
      {"fine tracks, twice", 1200, 6000, 200, 40, twice},
  };
  for (const Case& c : cases) {
    const Settings settings = boardSettings(c.dpi);
    const BinaryRaster raster = board(c.width, c.height, c.longest, 11);
    ReadingProgress progress;
    progress.begin();
    for (std::uint32_t y = 0; y < raster.height(); ++y) progress.rowPlaced(raster, y);
    const double guessed =
        static_cast<double>(ProgramSizeGuess(settings, c.options, c.width, c.height).bytesFor(progress.figures()));
    testing::StringProgram program;
    testing::writeMachineProgram(raster, settings, c.options, program);
    const double written = static_cast<double>(program.text().size());
    EXPECT_GT(guessed, 0.9 * written) << c.name << ": " << guessed << " guessed, " << written << " written";
    EXPECT_LT(guessed, 1.1 * written) << c.name << ": " << guessed << " guessed, " << written << " written";
  }
}

// Nothing read, nothing guessed; half the rows, about half the program.
TEST(ProgramSizeGuess, GrowsWithTheRowsRead) {
  const Settings settings = boardSettings(1200);
  const ProgramSizeGuess guess(settings, {}, 6000, 400);
  EXPECT_EQ(guess.bytesFor({0, 0}), 0u);
  const BinaryRaster raster = board(6000, 400, 40, 3);
  ReadingProgress progress;
  progress.begin();
  for (std::uint32_t y = 0; y < 192; ++y) progress.rowPlaced(raster, y);
  const std::uint64_t half = guess.bytesFor(progress.figures());
  for (std::uint32_t y = 192; y < 400; ++y) progress.rowPlaced(raster, y);
  const std::uint64_t whole = guess.bytesFor(progress.figures());
  EXPECT_NEAR(static_cast<double>(half) / static_cast<double>(whole), 192.0 / 400, 0.05);
}

}  // namespace
}  // namespace vemo
