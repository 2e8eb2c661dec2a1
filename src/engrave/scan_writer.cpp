#include "engrave/scan_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engrave/coordinate_text.h"
#include "engrave/scan_geometry.h"
#include "numtext/numtext.h"

namespace vemo {
namespace {

// Texts are copied in pieces of this size: a copy may write up to a piece
// minus one byte past the text's end, which the room of the target allows
// for and the next copy overwrites.
constexpr std::size_t kPiece = 16;

constexpr std::size_t roundUpToPiece(std::size_t size) { return (size + kPiece - 1) / kPiece * kPiece; }

// What the runs need of each column, formatted once and then copied for
// every run: the start text of a run opened there ("X", coordinate, " S0"),
// the end text of a run whose last lit column it is ("X", coordinate and
// the power text when it is short), the end's value, and the bound that the
// end of a run opened there must pass. A column's record keeps them
// together, so that a run touches two records.
class ColumnTable {
 public:
  struct Values {
    float shortRunBound;  // of a run opened here
    float endValue;       // of a run whose last lit column this is
    std::uint16_t startLength, endLength;
  };

  static_assert(sizeof(Values) <= kPiece, "the values sit in the first piece of a record");

  ColumnTable(std::uint32_t width, const ScanGeometry& geometry, std::string_view endSuffix) {
    // The texts first, to learn the longest of each kind.
    std::vector<Texts> texts(width);
    std::vector<Values> values(width);
    std::size_t longestStart = 0, longestEnd = 0;
    for (std::uint32_t x = 0; x < width; ++x) {
      const float start = geometry.runStartMm(x);
      values[x] = {geometry.shortRunBoundMm(start), geometry.runEndMm(x), 0, 0};
      values[x].startLength = texts[x].set(texts[x].start, start, " S0\n");
      values[x].endLength = texts[x].set(texts[x].end, values[x].endValue, "");
      longestStart = std::max<std::size_t>(longestStart, values[x].startLength);
      longestEnd = std::max<std::size_t>(longestEnd, values[x].endLength);
    }
    startSlot_ = roundUpToPiece(longestStart);
    endSlot_ = roundUpToPiece(longestEnd + endSuffix.size());
    stride_ = (sizeof(Values) + startSlot_ + endSlot_ + 63) / 64 * 64;
    bytes_.resize(width * stride_ + 64);
    base_ = bytes_.data() + (64 - reinterpret_cast<std::uintptr_t>(bytes_.data()) % 64) % 64;
    for (std::uint32_t x = 0; x < width; ++x) {
      char* record = base_ + x * stride_;
      Values& v = values[x];
      std::memcpy(record + startOffset(), texts[x].start, v.startLength);
      char* end = std::copy_n(texts[x].end, v.endLength, record + endOffset());
      std::copy(endSuffix.begin(), endSuffix.end(), end);
      v.endLength = static_cast<std::uint16_t>(v.endLength + endSuffix.size());
      std::memcpy(record, &v, sizeof v);
    }
  }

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
  };
  View view() const { return {base_, stride_, startOffset(), endOffset()}; }

 private:
  struct Texts {
    char start[1 + kMaxNumberText + 4], end[1 + kMaxNumberText];
    std::uint16_t set(char* text, float value, std::string_view suffix) {
      char* end = text;
      *end++ = 'X';
      end = coordinateTextTo(end, value);
      end = std::copy(suffix.begin(), suffix.end(), end);
      return static_cast<std::uint16_t>(end - text);
    }
  };

  // Every text has at least one byte.
  static char* copyPieces(char* out, const char* from, std::size_t length) {
    std::size_t done = 0;
    do {
      std::memcpy(out + done, from + done, kPiece);
      done += kPiece;
    } while (done < length);
    return out + length;
  }
  std::size_t startOffset() const { return kPiece; }
  std::size_t endOffset() const { return kPiece + startSlot_; }

  std::size_t startSlot_ = 0, endSlot_ = 0, stride_ = 64;
  std::vector<char> bytes_;
  char* base_ = nullptr;
};

// A burning move's power text goes into the end texts of the columns
// unless it is so long that a copy per column would cost much memory; a
// longer one is handed to the program as it is, after each burning move,
// so that it is held once however many runs a row has.
constexpr std::size_t kLongestJoinedPower = 64;

class RowScanner {
 public:
  RowScanner(const BinaryRaster& raster, const Settings& settings, const ScanGeometry& geometry)
      : raster_(raster),
        width_(raster.width()),
        wordCount_(raster.wordsPerRow()),
        yCompensation_(settings.yCompensationLines),
        burnSuffix_(" " + settings.powerCommand + "\n"),
        powerJoined_(burnSuffix_.size() <= kLongestJoinedPower),
        columns_(width_, geometry, powerJoined_ ? burnSuffix_ : ""),
        runs_(wordCount_),
        textRuns_(wordCount_),
        changes_(std::size_t{width_} + 1),
        runRoom_(columns_.runRoom()) {
    if (width_ > 0) {
      char text[kMaxNumberText];
      rowEndText_.append("X").append(text, coordinateTextTo(text, geometry.rowEndRunEndMm(width_)));
      if (powerJoined_) rowEndText_.append(burnSuffix_);
    }
    text_.resize(64 * runRoom_);
  }

  // Appends the runs of row y (lit here and, as the compensation asks, in
  // the rows above and below) to `out`.
  void writeRow(std::int64_t y, ProgramBuffer& out) {
    loadRow(y);
    // Rows of the same runs have the same text: only the first is scanned.
    if (!textValid_ || runs_ != textRuns_) {
      buildText();
      std::swap(runs_, textRuns_);
      textValid_ = true;
    }
    if (powerJoined_) {
      out.append(std::string_view(text_.data(), textSize_));
      return;
    }
    std::size_t done = 0;
    for (std::size_t k = 0; k < suffixCount_; ++k) {
      out.append(std::string_view(text_.data() + done, suffixAt_[k] - done));
      out.append(burnSuffix_);
      out.markWholeLines();  // so that a long row need not be held whole
      done = suffixAt_[k];
    }
    out.append(std::string_view(text_.data() + done, textSize_ - done));
  }

 private:
  // Leaves in runs_ the columns lit in row y and, as the compensation asks,
  // in the rows above and below it.
  void loadRow(std::int64_t y) {
    const auto row = static_cast<std::uint32_t>(y);
    if (yCompensation_ == 2)
      raster_.litInAll({row, row - 1, row + 1}, runs_.data());
    else if (yCompensation_ == 1)
      raster_.litInAll({row, row - 1}, runs_.data());
    else
      raster_.litInAll({row}, runs_.data());
    // The next row reads one scan line that this one has not: the one above
    // its own row above, or above this row when there is no compensation.
    raster_.prefetchRow(row - (yCompensation_ >= 1 ? 2 : 1));
  }

  // Room for `size` more bytes of row text at the returned position.
  char* makeRoom(char* at, std::size_t size) {
    const std::size_t used = static_cast<std::size_t>(at - text_.data());
    if (text_.size() - used < size) text_.resize(2 * (used + size));
    return text_.data() + used;
  }

  // The columns where runs_ changes between dark and lit, in order; the
  // column before the first counts as dark, and the padding after the last
  // is dark.
  std::size_t findChanges() {
    std::uint32_t* out = changes_.data();
    std::uint64_t before = 0;
    for (std::size_t i = 0; i < wordCount_; ++i) {
      const std::uint64_t bits = runs_[i];
      // Column order from bit 0 up, so that each change is the lowest bit.
      std::uint64_t changed = reverseBits(bits ^ ((bits >> 1) | (before << 63)));
      before = bits & 1;
      const auto base = static_cast<std::uint32_t>(i * 64);
      for (; changed != 0; changed &= changed - 1) *out++ = base + static_cast<std::uint32_t>(__builtin_ctzll(changed));
    }
    return static_cast<std::size_t>(out - changes_.data());
  }

  static std::uint64_t reverseBits(std::uint64_t v) {
    v = __builtin_bswap64(v);
    v = ((v >> 4) & 0x0F0F0F0F0F0F0F0FULL) | ((v & 0x0F0F0F0F0F0F0F0FULL) << 4);
    v = ((v >> 2) & 0x3333333333333333ULL) | ((v & 0x3333333333333333ULL) << 2);
    return ((v >> 1) & 0x5555555555555555ULL) | ((v & 0x5555555555555555ULL) << 1);
  }

  // Changes come in pairs: a run's first lit column and the dark one after
  // its last. A run without a dark column after it inside the row is still
  // open at the row's end.
  void buildText() {
    const std::size_t changeCount = findChanges();
    const std::uint32_t* changes = changes_.data();
    const ColumnTable::View columns = columns_.view();
    const std::uint32_t width = width_;
    std::size_t pairs = changeCount / 2;
    const bool openAtRowEnd = changeCount % 2 != 0 || (pairs > 0 && changes[2 * pairs - 1] == width);
    if (changeCount % 2 == 0 && openAtRowEnd) --pairs;

    char* at = makeRoom(text_.data(), (pairs + 1) * runRoom_ + rowEndText_.size());
    if (powerJoined_) {
      for (std::size_t k = 0; k < pairs; ++k) {
        // Both texts are copied; the run counts only if it passes the filter
        // (a test that artwork with one-pixel specks would often mispredict).
        const std::uint32_t start = changes[2 * k], last = changes[2 * k + 1] - 1;
        char* end = columns.end(columns.start(at, start), last);
        at = columns.endValue(last) > columns.shortRunBound(start) ? end : at;
      }
    } else {
      // The same, noting where the power text goes after each run.
      if (suffixAt_.size() < pairs + 1) suffixAt_.resize(pairs + 1);
      const char* base = text_.data();
      std::size_t count = 0;
      for (std::size_t k = 0; k < pairs; ++k) {
        const std::uint32_t start = changes[2 * k], last = changes[2 * k + 1] - 1;
        char* end = columns.end(columns.start(at, start), last);
        const bool written = columns.endValue(last) > columns.shortRunBound(start);
        suffixAt_[count] = static_cast<std::size_t>(end - base);
        count += written;
        at = written ? end : at;
      }
      suffixCount_ = count;
    }
    if (openAtRowEnd) {
      // Still burning at the row's end: closed there, uncompensated.
      const std::uint32_t start = changes[2 * pairs];
      at = columns.start(at, start);
      at = std::copy(rowEndText_.begin(), rowEndText_.end(), at);
      if (!powerJoined_) suffixAt_[suffixCount_++] = static_cast<std::size_t>(at - text_.data());
    }
    textSize_ = static_cast<std::size_t>(at - text_.data());
  }

  const BinaryRaster& raster_;
  std::uint32_t width_;
  std::size_t wordCount_;
  std::int8_t yCompensation_;
  std::string burnSuffix_;
  bool powerJoined_;
  ColumnTable columns_;
  std::string rowEndText_;
  std::vector<std::uint64_t> runs_;
  // The text of the last row scanned, and its runs.
  std::vector<std::uint64_t> textRuns_;
  // Room for a change at every column and after the last.
  std::vector<std::uint32_t> changes_;
  std::size_t runRoom_;
  std::vector<char> text_;
  std::size_t textSize_ = 0;
  // With a long power text: where in text_ it follows a burning move.
  std::vector<std::size_t> suffixAt_;
  std::size_t suffixCount_ = 0;
  bool textValid_ = false;
};

}  // namespace

MemoryBeside writerMemory(const Settings& settings) {
  // A column's record: the values, the start text and the end text with a
  // short power text, in pieces, on a whole cache line; while the records
  // are made, the texts and values once more (some 90 bytes); the changes
  // and the lit columns of a row.
  const std::size_t suffix = settings.powerCommand.size() + 2;
  const std::size_t endText = 1 + kMaxNumberText + (suffix <= kLongestJoinedPower ? suffix : 0);
  const std::size_t record = (kPiece + roundUpToPiece(1 + kMaxNumberText + 4) + roundUpToPiece(endText) + 63) / 64 * 64;
  MemoryBeside memory;
  memory.perColumn = static_cast<long double>(record + 90 + 4 + 1);
  const long double texts = static_cast<long double>(settings.powerCommand.size()) + settings.speedCommand.size() +
                            settings.laserModeCommand.size();
  memory.fixed = 4 * texts + 4 * static_cast<long double>(ProgramBuffer::kBlockSize);
  return memory;
}

void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, ProgramBuffer& out) {
  const ScanGeometry geometry{pixelPitchMm(settings.dpi), settings.overscanMm, settings.xCompensationMm};
  const std::uint32_t width = raster.width();
  const std::uint32_t height = raster.height();
  const RowRange rows = scannedRows(height, settings.yCompensationLines);

  std::string firstRowY = settings.yCompensationLines == 2 ? formatDouble(geometry.raisedFirstRowYMm()) : "0";
  out.append("G90\nG0 X0 Y" + firstRowY + " " + settings.speedCommand + "\n" + settings.laserModeCommand + "\nM8\n");
  out.markWholeLines();

  const std::string sweepEnd = std::string("X").append(formatDouble(geometry.sweepEndMm(width))).append(" S0\nG0 X0 Y");
  std::optional<RowScanner> scanner;
  if (rows.runsPossible && rows.first >= rows.last) scanner.emplace(raster, settings, geometry);
  for (std::int64_t y = rows.first; y >= rows.last; --y) {
    if (out.failed()) return;
    out.append("G1 ");
    if (scanner) scanner->writeRow(y, out);
    char* at = out.reserve(sweepEnd.size() + kMaxNumberText + 1);
    at = std::copy(sweepEnd.begin(), sweepEnd.end(), at);
    at = coordinateTextTo(at, geometry.nextRowYMm(height, y));
    *at++ = '\n';
    out.commit(at);
    out.markWholeLines();
  }
  out.append("M5\nM9\nM2\n");
  out.markWholeLines();
}

}  // namespace vemo
