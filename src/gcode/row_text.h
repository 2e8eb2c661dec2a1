// The text of one row of the program, kept so that a row of the same runs
// is a copy. A power text too long to be part of the column texts is not
// in it: the row notes where it goes after each burning move, and it is
// handed to the program from its one copy.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "system/program_buffer.h"

namespace vemo {

// Writes `text` at `at` and returns its end.
inline char* copyText(char* at, std::string_view text) { return std::copy(text.begin(), text.end(), at); }

class RowText {
 public:
  // Starts the row anew with room for `size` bytes at the returned place.
  char* start(std::size_t size) {
    if (bytes_.size() < size) bytes_.resize(2 * size);
    markCount_ = 0;
    return bytes_.data();
  }
  // Room for `size` more bytes at `at`, which may move.
  char* room(char* at, std::size_t size) {
    const std::size_t used = static_cast<std::size_t>(at - bytes_.data());
    if (bytes_.size() - used < size) bytes_.resize(2 * (used + size));
    return bytes_.data() + used;
  }
  // Room for `count` more marks where the power text goes, from `next` on.
  std::size_t* marks(std::size_t count) {
    if (marks_.size() < markCount_ + count) marks_.resize(markCount_ + count);
    return marks_.data() + markCount_;
  }
  void addMarks(std::size_t count) { markCount_ += count; }
  std::size_t offset(const char* at) const { return static_cast<std::size_t>(at - bytes_.data()); }
  void finish(const char* at) { size_ = offset(at); }

  // Appends the row to `out`, with `power` at each mark; a row with marks
  // is marked whole after each power text, so that it need not be held
  // whole.
  void appendTo(ProgramBuffer& out, std::string_view power) const {
    std::size_t done = 0;
    for (std::size_t k = 0; k < markCount_; ++k) {
      out.append(std::string_view(bytes_.data() + done, marks_[k] - done));
      out.append(power);
      out.markWholeLines();
      done = marks_[k];
    }
    out.append(std::string_view(bytes_.data() + done, size_ - done));
  }

 private:
  std::vector<char> bytes_;
  std::size_t size_ = 0;
  std::vector<std::size_t> marks_;
  std::size_t markCount_ = 0;
};

}  // namespace vemo
