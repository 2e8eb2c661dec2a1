// What the runs of a row need of each column, formatted once and then
// copied for every run: the text of a run's start there, the text of a
// run's end at its last lit column, the end's value, and the bound that the
// end of a run opened there must pass (the short-run filter). A column's
// record keeps them together, so that a run touches two records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gcode/scan_geometry.h"
#include "settings/settings.h"
#include "system/helper_thread.h"

namespace vemo {

// Texts are copied in pieces of this size: a copy may write up to a piece
// minus one byte past the text's end, which the room of the target allows
// for and the next copy overwrites.
inline constexpr std::size_t kPiece = 16;

constexpr std::size_t roundUpToPiece(std::size_t size) { return (size + kPiece - 1) / kPiece * kPiece; }

// A burning move's power text goes into the end texts of the columns
// unless it is so long that a copy per column would cost much memory; a
// longer one is handed to the program as it is, after each burning move,
// so that it is held once however many runs a row has.
inline constexpr std::size_t kLongestJoinedPower = 64;

// What follows a burning move's X: the power text and the line's end.
inline std::string burnSuffixOf(const Settings& settings) { return " " + settings.powerCommand + "\n"; }

class ColumnTexts {
 public:
  struct Values {
    float shortRunBound;  // of a run opened here
    float endValue;       // of a run whose last lit column this is
    std::uint16_t startLength, endLength;
  };
  static_assert(sizeof(Values) <= kPiece, "the values sit in the first piece of a record");

  // Start texts are "X", the run's start and `startSuffix`; end texts "X",
  // the run's end and `endSuffix`. Going left to right these are " S0\n"
  // and the burning move's power; right to left the other way round.
  ColumnTexts(std::uint32_t width, const ScanGeometry& geometry, std::string_view startSuffix,
              std::string_view endSuffix);

  // The most bytes that writing one run's texts can write.
  std::size_t runRoom() const { return startSlot_ + endSlot_; }

  // A view for the scan loop: plain values, which writing bytes cannot
  // change behind the compiler's back.
  struct View {
    const char* base;
    std::size_t stride, startOffset, endOffset;

    float shortRunBound(std::uint32_t x) const { return field<float>(x, offsetof(Values, shortRunBound)); }
    float endValue(std::uint32_t x) const { return field<float>(x, offsetof(Values, endValue)); }
    char* start(char* out, std::uint32_t x) const {
      return copyPieces(out, base + x * stride + startOffset, field<std::uint16_t>(x, offsetof(Values, startLength)));
    }
    char* end(char* out, std::uint32_t x) const {
      return copyPieces(out, base + x * stride + endOffset, field<std::uint16_t>(x, offsetof(Values, endLength)));
    }

   private:
    template <typename T>
    T field(std::uint32_t x, std::size_t offset) const {
      T value;
      std::memcpy(&value, base + x * stride + offset, sizeof value);
      return value;
    }
    // Every text has at least one byte.
    static char* copyPieces(char* out, const char* from, std::size_t length) {
      std::size_t done = 0;
      do {
        std::memcpy(out + done, from + done, kPiece);
        done += kPiece;
      } while (done < length);
      return out + length;
    }
  };
  View view() const { return {base_, stride_, kPiece, kPiece + startSlot_}; }

 private:
  std::size_t startSlot_ = 0, endSlot_ = 0, stride_ = 64;
  std::vector<char> bytes_;
  char* base_ = nullptr;
};

// Column texts made on a thread of its own (one that takes no signals)
// while the caller makes another: a table takes some 150 ns a column, 2 ms
// for a board of 14000 columns. Made on the calling thread, at take(),
// where no thread can be had.
class ColumnTextsOnThread {
 public:
  ColumnTextsOnThread(std::uint32_t width, const ScanGeometry& geometry, std::string startSuffix,
                      std::string endSuffix);
  ~ColumnTextsOnThread();
  ColumnTextsOnThread(const ColumnTextsOnThread&) = delete;
  ColumnTextsOnThread& operator=(const ColumnTextsOnThread&) = delete;

  // The table, once made; what making it threw comes out here.
  ColumnTexts take();

 private:
  void make();

  const std::uint32_t width_;
  const ScanGeometry geometry_;
  const std::string startSuffix_, endSuffix_;
  std::optional<ColumnTexts> table_;
  std::exception_ptr error_;
  HelperThread thread_;
};

}  // namespace vemo
