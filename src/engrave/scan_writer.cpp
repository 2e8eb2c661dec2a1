#include "engrave/scan_writer.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engrave/column_table.h"
#include "engrave/coordinate_text.h"
#include "engrave/row_runs.h"
#include "engrave/row_text.h"
#include "engrave/scan_geometry.h"
#include "engrave/sweep_rows.h"
#include "numtext/numtext.h"

namespace vemo {
namespace {

// The runs of each row as the program has always swept them: from X0 to
// the sweep end, left to right.
class PlainRows {
 public:
  PlainRows(const BinaryRaster& raster, const Settings& settings, const ScanGeometry& geometry)
      : runs_(raster, settings.yCompensationLines),
        width_(raster.width()),
        burnSuffix_(" " + settings.powerCommand + "\n"),
        powerJoined_(burnSuffix_.size() <= kLongestJoinedPower),
        columns_(width_, geometry, " S0\n", powerJoined_ ? burnSuffix_ : ""),
        runRoom_(columns_.runRoom()) {
    if (width_ > 0) {
      char text[kMaxNumberText];
      rowEndText_.append("X").append(text, coordinateTextTo(text, geometry.rowEndRunEndMm(width_)));
      if (powerJoined_) rowEndText_.append(burnSuffix_);
    }
    text_.start(64 * runRoom_);
  }

  // Appends the runs of row y (lit here and, as the compensation asks, in
  // the rows above and below) to `out`.
  void writeRow(std::int64_t y, ProgramBuffer& out) {
    runs_.load(y);
    // Rows of the same runs have the same text: only the first is scanned.
    if (!textValid_ || runs_.loaded() != textRuns_) {
      buildText(runs_.find());
      textRuns_ = runs_.loaded();
      textValid_ = true;
    }
    text_.appendTo(out, burnSuffix_);
  }

 private:
  void buildText(const RowRuns::Found& found) {
    const std::uint32_t* changes = found.changes;
    const std::size_t pairs = found.pairs;
    const ColumnTable::View columns = columns_.view();
    char* at = text_.start((pairs + 1) * runRoom_ + rowEndText_.size());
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
      std::size_t* marks = text_.marks(pairs + 1);
      std::size_t count = 0;
      for (std::size_t k = 0; k < pairs; ++k) {
        const std::uint32_t start = changes[2 * k], last = changes[2 * k + 1] - 1;
        char* end = columns.end(columns.start(at, start), last);
        const bool written = columns.endValue(last) > columns.shortRunBound(start);
        marks[count] = text_.offset(end);
        count += written;
        at = written ? end : at;
      }
      text_.addMarks(count);
    }
    if (found.openAtRowEnd) {
      // Still burning at the row's end: closed there, uncompensated.
      at = columns.start(at, changes[2 * pairs]);
      at = std::copy(rowEndText_.begin(), rowEndText_.end(), at);
      if (!powerJoined_) {
        *text_.marks(1) = text_.offset(at);
        text_.addMarks(1);
      }
    }
    text_.finish(at);
  }

  RowRuns runs_;
  const std::uint32_t width_;
  const std::string burnSuffix_;
  const bool powerJoined_;
  const ColumnTable columns_;
  const std::size_t runRoom_;
  std::string rowEndText_;
  RowText text_;
  // The runs of the text kept.
  std::vector<std::uint64_t> textRuns_;
  bool textValid_ = false;
};

// The header's move to the first row: Y 0, or one pitch up when the bottom
// row is not scanned.
std::string firstRowYText(const Settings& settings, const ScanGeometry& geometry) {
  return settings.yCompensationLines == 2 ? formatDouble(geometry.raisedFirstRowYMm()) : "0";
}

// One pass over the rows as always: every row from X0 to the sweep end,
// then back to X0 on the row above.
void writePlainPass(const BinaryRaster& raster, const Settings& settings, const ScanGeometry& geometry,
                    std::optional<PlainRows>& scanner, ProgramBuffer& out) {
  const std::uint32_t height = raster.height();
  const RowRange rows = scannedRows(height, settings.yCompensationLines);
  const std::string sweepEnd =
      std::string("X").append(formatDouble(geometry.sweepEndMm(raster.width()))).append(" S0\nG0 X0 Y");
  if (!scanner && rows.runsPossible && rows.first >= rows.last) scanner.emplace(raster, settings, geometry);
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
}

}  // namespace

MemoryBeside writerMemory(const Settings& settings, const Options& options) {
  // A column's record: the values, the start text and the end text with a
  // short power text, in pieces, on a whole cache line; while the records
  // are made, the texts and values once more (some 90 bytes); the changes
  // and the lit columns of a row. Rows swept both ways have a second table.
  const std::size_t suffix = settings.powerCommand.size() + 2;
  const std::size_t joined = suffix <= kLongestJoinedPower ? suffix : 0;
  const std::size_t record =
      (kPiece + roundUpToPiece(1 + kMaxNumberText + 4) + roundUpToPiece(1 + kMaxNumberText + joined) + 63) / 64 * 64;
  const int tables = options.direction == Direction::kBoth ? 2 : 1;
  MemoryBeside memory;
  memory.perColumn = static_cast<long double>(tables * record + 90 + 4 + 1);
  const long double texts = static_cast<long double>(settings.powerCommand.size()) + settings.speedCommand.size() +
                            settings.laserModeCommand.size();
  memory.fixed = 4 * texts + 4 * static_cast<long double>(ProgramBuffer::kBlockSize);
  return memory;
}

void prepareRaster(BinaryRaster& raster, const Options& options) {
  if (options.mirror == Mirror::kX) raster.mirrorColumns();
  if (options.mirror == Mirror::kY) raster.mirrorRows();
  if (options.negative) raster.invert();
}

void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, const Options& options,
                         ProgramBuffer& out) {
  const ScanGeometry geometry{pixelPitchMm(settings.dpi), settings.overscanMm, settings.xCompensationMm};
  const std::string firstRowY = firstRowYText(settings, geometry);
  out.append("G90\nG0 X0 Y" + firstRowY + " " + settings.speedCommand + "\n" + settings.laserModeCommand + "\nM8\n");
  out.markWholeLines();

  std::optional<PlainRows> plain;
  std::optional<SweepRows> sweeps;
  if (!options.plainRows()) sweeps.emplace(raster, settings, options, geometry);
  for (int pass = 1; pass <= options.passes && !out.failed(); ++pass) {
    if (options.passes > 1) {
      // Each pass says which it is, and starts again at the first row.
      out.append("(pass " + std::to_string(pass) + " of " + std::to_string(options.passes) + ")\n");
      if (pass > 1 && options.plainRows()) out.append("G0 X0 Y" + firstRowY + "\n");
      out.markWholeLines();
    }
    if (sweeps)
      sweeps->writePass(out);
    else
      writePlainPass(raster, settings, geometry, plain, out);
  }
  out.append("M5\nM9\nM2\n");
  out.markWholeLines();
}

void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, ProgramBuffer& out) {
  writeMachineProgram(raster, settings, Options{}, out);
}

}  // namespace vemo
