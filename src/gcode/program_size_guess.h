// How long a program will be, guessed from the rows of its picture read so
// far: for the zeros written into its file ahead of it. A guess only, for
// the rows as they are read (before the board is turned or compensated):
// about one line to go to each row and one to sweep past it, and two for
// each run, with coordinates a little shorter than the longest. Within a
// few hundredths of the program for boards; runs and gaps of one pixel,
// which the rules of the runs' ends drop, make it larger.
#pragma once

#include <cstdint>

#include "raster/reading_progress.h"
#include "settings/options.h"
#include "settings/settings.h"

namespace vemo {

class ProgramSizeGuess {
 public:
  ProgramSizeGuess(const Settings& settings, const Options& options, std::uint32_t width, std::uint32_t height);

  // The bytes of the program of the rows that `read` tells of.
  std::uint64_t bytesFor(const ReadingProgress::Figures& read) const;

 private:
  double rowBytes_ = 0, runBytes_ = 0;
  int passes_ = 1;
};

}  // namespace vemo
