/*
 * Sets zeros going in the program's file once start()'s checks pass, with a callback that turns
 * the reader's progress into a byte count; a failed check just returns.
 */
#include "gcode/program_pages_ahead.h"

#include <utility>

namespace vemo {

ProgramPagesAhead::ProgramPagesAhead(const Settings& settings, const Options& options, OutputFile& program,
                                     std::string path)
    : settings_(settings), options_(options), program_(program), path_(std::move(path)) {}

// The callback uses guess_ and progress_, so the zeros must end before those members are
// destroyed.
ProgramPagesAhead::~ProgramPagesAhead() { end(); }

void ProgramPagesAhead::start(std::uint32_t width, std::uint32_t height) {
  if (!progress_.begun() || program_.isOpen()) return;
  // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits and look too small.
  if (std::uint64_t{width} * height < kSmallestPixels) return;
  if (!program_.createUnseen(path_)) return;
  guess_.emplace(settings_, options_, width, height);
  program_.writeZerosAhead([this] { return guess_->bytesFor(progress_.figures()); });
}

void ProgramPagesAhead::end() { program_.endZerosAhead(); }

}  // namespace vemo
