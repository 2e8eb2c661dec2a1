// The program's file made as soon as its picture's size is known, and
// filled with zeros while the rows are read, as far as the program of the
// rows read so far is guessed to reach; the program is then written over
// them, into pages the page cache already holds: the one-bit 14000 x 14000
// board (a 37 MB program) took 54 ms against 64 here.
//
// Only for pictures large enough to gain, read by a reader that tells its
// progress, into a file that nobody sees until it is done: a run does and
// says the same with or without it. Where the file cannot be made so, or
// made yet, it is made after the reading, as always.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gcode/program_size_guess.h"
#include "raster/reading_progress.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "system/output_file.h"

namespace vemo {

class ProgramPagesAhead {
 public:
  // For the program at `path`, made in `program`, which outlives this.
  ProgramPagesAhead(const Settings& settings, const Options& options, OutputFile& program, std::string path);
  // Ends the zeros.
  ~ProgramPagesAhead();
  ProgramPagesAhead(const ProgramPagesAhead&) = delete;
  ProgramPagesAhead& operator=(const ProgramPagesAhead&) = delete;

  // What the picture's reader tells.
  ReadingProgress* progress() { return &progress_; }
  // The picture's size is known and its rows are about to be read.
  void start(std::uint32_t width, std::uint32_t height);
  // The rows are read: no zero is written after this.
  void end();

  // Smaller pictures make programs written as fast into a new file.
  static constexpr std::uint64_t kSmallestPixels = std::uint64_t{1} << 22;

 private:
  const Settings& settings_;
  const Options& options_;
  OutputFile& program_;
  const std::string path_;
  ReadingProgress progress_;
  std::optional<ProgramSizeGuess> guess_;
};

}  // namespace vemo
