/*
 * Turns a running count of bytes into progress lines, at most one a second, and keeps quiet at the
 * end too if none was printed on the way.
 */
#include "inspect/read_progress.h"

#include <algorithm>
#include <chrono>

namespace vemo::inspect {

// start_ calls clock_, which works because the class declares clock_ before start_.
ReadProgress::ReadProgress(std::string name, std::uint64_t totalBytes, std::FILE* out, Clock clock)
    : name_(std::move(name)), total_(totalBytes), out_(out), clock_(std::move(clock)), start_(clock_()) {}

double ReadProgress::steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void ReadProgress::print(std::uint64_t bytesRead) {
  // An empty file counts as fully read, which avoids a division by zero; the cap keeps a file that
  // grew from passing 100%.
  unsigned percent = total_ == 0 ? 100 : static_cast<unsigned>(std::min(bytesRead, total_) * 100 / total_);
  std::fprintf(out_, "Reading %s: %u%%\n", name_.c_str(), percent);
  std::fflush(out_);
}

void ReadProgress::update(std::uint64_t bytesRead) {
  double now = clock_();
  if (now - start_ < 1 || (printed_ && now - lastPrint_ < 1)) return;
  print(bytesRead);
  printed_ = true;
  lastPrint_ = now;
}

void ReadProgress::finish() {
  if (printed_) print(total_);
}

}  // namespace vemo::inspect
