#include "engrave/scan_writer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engrave/scan_geometry.h"
#include "numtext/numtext.h"

namespace vemo {
namespace {

// A run's start or end text depends only on its column: each is formatted
// once per column and then copied for every run that needs it.
class ColumnTexts {
 public:
  static constexpr std::size_t kSlot = 32;

  explicit ColumnTexts(std::size_t count) : bytes_(count * kSlot), values_(count) {}

  void set(std::size_t column, float value, std::string_view suffix) {
    char* slot = &bytes_[column * kSlot];
    char* end = slot + 1;
    *end++ = 'X';
    end = formatSingleTo(end, value);
    end = std::copy(suffix.begin(), suffix.end(), end);
    slot[0] = static_cast<char>(end - slot - 1);
    values_[column] = value;
  }
  float value(std::size_t column) const { return values_[column]; }

  // Copies the whole slot (cheaper than an exact copy); the caller's room
  // must allow kSlot bytes.
  char* copyTo(char* out, std::size_t column) const {
    const char* slot = &bytes_[column * kSlot];
    std::memcpy(out, slot + 1, kSlot - 1);
    return out + static_cast<unsigned char>(slot[0]);
  }

 private:
  std::vector<char> bytes_;
  std::vector<float> values_;
};

// First column at or after `from` whose bit is `lit`, or `width` if none.
template <bool lit>
std::uint32_t findColumn(const std::uint64_t* words, std::size_t wordCount, std::uint32_t from, std::uint32_t width) {
  std::size_t index = from / 64;
  if (index >= wordCount) return width;
  std::uint64_t bits = (lit ? words[index] : ~words[index]) & (~std::uint64_t{0} >> (from % 64));
  while (bits == 0) {
    if (++index == wordCount) return width;
    bits = lit ? words[index] : ~words[index];
  }
  std::uint64_t column = index * 64 + static_cast<std::uint64_t>(__builtin_clzll(bits));
  return column < width ? static_cast<std::uint32_t>(column) : width;
}

class RowScanner {
 public:
  RowScanner(const BinaryRaster& raster, const Settings& settings, const ScanGeometry& geometry, ProgramBuffer& out)
      : raster_(raster),
        width_(raster.width()),
        wordCount_(raster.wordsPerRow()),
        yCompensation_(settings.yCompensationLines),
        geometry_(geometry),
        out_(out),
        burnSuffix_(" " + settings.powerCommand + "\n"),
        starts_(width_),
        ends_(width_),
        here_(wordCount_),
        above_(wordCount_),
        below_(wordCount_),
        runs_(wordCount_) {
    for (std::uint32_t x = 0; x < width_; ++x) {
      starts_.set(x, geometry.runStartMm(x), " S0\n");
      ends_.set(x, geometry.runEndMm(x), "");
    }
    if (width_ > 0) rowEndRunEndMm_ = geometry.rowEndRunEndMm(width_);
    rowEndText_ = "X" + formatSingle(rowEndRunEndMm_);
  }

  // Leaves the runs of row y (lit here and, as the compensation asks, in
  // the rows above and below) in runs_. Rows come in descending order, so
  // the row read as "above" is next row's "here".
  void loadRow(std::int64_t y) {
    auto row = static_cast<std::uint32_t>(y);
    if (yCompensation_ >= 1 && y == loadedHere_ - 1) {
      std::swap(below_, here_);
      std::swap(here_, above_);
      hasBelow_ = true;
    } else {
      raster_.rowWords(row, here_.data());
      hasBelow_ = false;
    }
    loadedHere_ = y;
    runs_ = here_;
    if (yCompensation_ >= 1) {
      raster_.rowWords(row - 1, above_.data());
      for (std::size_t i = 0; i < wordCount_; ++i) runs_[i] &= above_[i];
    }
    if (yCompensation_ == 2) {
      if (!hasBelow_) raster_.rowWords(row + 1, below_.data());
      for (std::size_t i = 0; i < wordCount_; ++i) runs_[i] &= below_[i];
    }
  }

  void writeRuns() {
    const std::uint64_t* words = runs_.data();
    std::uint32_t column = 0;
    for (;;) {
      std::uint32_t start = findColumn<true>(words, wordCount_, column, width_);
      if (start == width_) return;
      std::uint32_t end = findColumn<false>(words, wordCount_, start, width_);
      if (end == width_) {
        // Still burning at the row's end: closed there, uncompensated.
        char* at = out_.reserve(ColumnTexts::kSlot + rowEndText_.size() + burnSuffix_.size());
        at = starts_.copyTo(at, start);
        at = std::copy(rowEndText_.begin(), rowEndText_.end(), at);
        at = std::copy(burnSuffix_.begin(), burnSuffix_.end(), at);
        out_.commit(at);
        return;
      }
      if (geometry_.longEnough(starts_.value(start), ends_.value(end - 1))) {
        char* at = out_.reserve(2 * ColumnTexts::kSlot + burnSuffix_.size());
        at = starts_.copyTo(at, start);
        at = ends_.copyTo(at, end - 1);
        at = std::copy(burnSuffix_.begin(), burnSuffix_.end(), at);
        out_.commit(at);
      }
      column = end;
    }
  }

 private:
  const BinaryRaster& raster_;
  std::uint32_t width_;
  std::size_t wordCount_;
  std::int8_t yCompensation_;
  const ScanGeometry& geometry_;
  ProgramBuffer& out_;
  std::string burnSuffix_;
  ColumnTexts starts_;
  ColumnTexts ends_;
  float rowEndRunEndMm_ = 0;
  std::string rowEndText_;
  std::vector<std::uint64_t> here_, above_, below_, runs_;
  std::int64_t loadedHere_ = -2;
  bool hasBelow_ = false;
};

}  // namespace

void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, ProgramBuffer& out) {
  const ScanGeometry geometry{pixelPitchMm(settings.dpi), settings.overscanMm, settings.xCompensationMm};
  const std::uint32_t width = raster.width();
  const std::uint32_t height = raster.height();
  const RowRange rows = scannedRows(height, settings.yCompensationLines);

  std::string firstRowY = settings.yCompensationLines == 2 ? formatDouble(geometry.raisedFirstRowYMm()) : "0";
  out.append("G90\nG0 X0 Y" + firstRowY + " " + settings.speedCommand + "\n" + settings.laserModeCommand + "\nM8\n");
  out.markWholeLines();

  const std::string sweepEnd = "X" + formatDouble(geometry.sweepEndMm(width)) + " S0\n";
  std::optional<RowScanner> scanner;
  if (rows.runsPossible && rows.first >= rows.last) scanner.emplace(raster, settings, geometry, out);
  for (std::int64_t y = rows.first; y >= rows.last; --y) {
    out.append("G1 ");
    if (scanner) {
      scanner->loadRow(y);
      scanner->writeRuns();
    }
    char* at = out.reserve(sweepEnd.size() + 8 + kMaxNumberText);
    at = std::copy(sweepEnd.begin(), sweepEnd.end(), at);
    at = std::copy_n("G0 X0 Y", 7, at);
    at = formatSingleTo(at, geometry.nextRowYMm(height, y));
    *at++ = '\n';
    out.commit(at);
    out.markWholeLines();
  }
  out.append("M5\nM9\nM2\n");
  out.markWholeLines();
}

}  // namespace vemo
