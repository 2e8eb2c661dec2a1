/*
 * Writes each scanned row as one G1 sweep with its burning moves, then a G0 to X0 and the next
 * row's Y. writePass() either goes row by row, reusing text_ while the runs stay the same, or
 * hands bands to makeRowsInBands(). For a band, survey() stores the changes of the runs and a
 * bound on the text, and format() turns these into text without reading the raster. Both ways
 * share runsText() and writeSweepEnd(), which keeps their rows alike.
 */
#include "gcode/plain_rows.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "gcode/coordinate_text.h"
#include "gcode/writing_ahead.h"
#include "numtext/numtext.h"

namespace vemo {
namespace {

// A band's record of a row: the count of pairs, whether a run is open at
// the row's end, and the changes.
constexpr std::size_t kRecordHead = 2;

}  // namespace

PlainRows::PlainRows(const BinaryRaster& raster, const Settings& settings, const ScanGeometry& geometry,
                     const Banding& banding, ColumnTexts columns, bool forwardRowEnds)
    : raster_(raster),
      yCompensation_(settings.yCompensationLines),
      width_(raster.width()),
      height_(raster.height()),
      rows_(scannedRows(height_, yCompensation_)),
      geometry_(geometry),
      burnSuffix_(burnSuffixOf(settings)),
      powerJoined_(burnSuffix_.size() <= kLongestJoinedPower),
      columns_(std::move(columns)),
      runRoom_(columns_.runRoom()),
      banding_(banding) {
  if (width_ > 0) {
    char text[kMaxNumberText];
    rowEndText_.append("X").append(text, coordinateTextTo(text, geometry.rowEndRunEndMm(width_)));
    if (powerJoined_) rowEndText_.append(burnSuffix_);
  }
  if (forwardRowEnds) rowEnds_.emplace(geometry, width_, false, powerJoined_ ? burnSuffix_ : "");
  sweepEnd_ = std::string("X").append(formatDouble(geometry.sweepEndMm(width_))).append(" S0\nG0 X0 Y");
}

std::size_t PlainRows::sweepEndRoom() const { return sweepEnd_.size() + kMaxNumberText + 1; }

std::size_t PlainRows::rowRoom(std::size_t pairs) const {
  // Room for "G1 " (3 bytes), for every pair even if the filter drops it, and for one more run
  // that may be open at the row's end. Two pairs with a runRoom_ of 48 need 3 + 3 * 48 = 147 bytes
  // before the row-end and sweep-end texts.
  return 3 + (pairs + 1) * runRoom_ + rowEndText_.size() + sweepEndRoom();
}

char* PlainRows::writeSweepEnd(char* at, std::int64_t y) const {
  at = copyText(at, sweepEnd_);
  at = coordinateTextTo(at, geometry_.nextRowYMm(height_, y));
  *at++ = '\n';
  return at;
}

void PlainRows::writePass(ProgramBuffer& out) {
  if (rows_.first < rows_.last) return;
  // Bands need the power text joined: format() calls runsText<false>(), which notes no marks for a
  // text held apart.
  if (powerJoined_ && rows_.runsPossible && banding_.banded) {
    // Made once and kept for later passes. survey() picks its Worker by number, and the bound is
    // inclusive: banding_.workers of 3 makes four.
    if (workers_.empty())
      for (unsigned k = 0; k <= banding_.workers; ++k) workers_.emplace_back(*this);
    makeRowsInBands(*this, rows_.first, rows_.last, banding_, out);
    return;
  }
  std::optional<RowRuns> runs;
  if (rows_.runsPossible) runs.emplace(raster_, yCompensation_);
  for (std::int64_t y = rows_.first; y >= rows_.last; --y) {
    if (out.failed()) return;
    // Written even where no runs are possible: the row is then a single move to the sweep's end.
    out.append("G1 ");
    if (runs) {
      runs->load(y);
      // Rows of the same runs have the same text: only the first is scanned.
      if (!textValid_ || runs->loaded() != textRuns_) {
        const RowRuns::Found found = runs->find();
        char* at = text_.start(rowRoom(found.pairs));
        text_.finish(powerJoined_ ? runsText<false>(at, found) : runsText<true>(at, found, &text_));
        textRuns_ = runs->loaded();
        textValid_ = true;
      }
      text_.appendTo(out, burnSuffix_);
    }
    char* at = out.reserve(sweepEndRoom());
    out.commit(writeSweepEnd(at, y));
    out.markWholeLines();
  }
}

template <bool kMarked>
char* PlainRows::runsText(char* at, const RowRuns::Found& found, RowText* marks) const {
  // Pairs of a first lit column and the first unlit one after it: 5, 9 is a run from 5 to 8. In 5,
  // 9, 12 the odd entry is a run opened at 12 and still open at the row's end.
  const std::uint32_t* changes = found.changes;
  const ColumnTexts::View columns = columns_.view();
  std::size_t* slots = nullptr;
  std::size_t count = 0;
  if constexpr (kMarked) slots = marks->marks(found.pairs + 1);
  for (std::size_t k = 0; k < found.pairs; ++k) {
    // Both texts are copied; the run counts only if it passes the filter
    // (a test that artwork with one-pixel specks would often mispredict).
    const std::uint32_t start = changes[2 * k], last = changes[2 * k + 1] - 1;
    char* end = columns.end(columns.start(at, start), last);
    const bool written = columns.endValue(last) > columns.shortRunBound(start);
    if constexpr (kMarked) {
      // Stored for each run but counted only for a kept one, so the next run overwrites a dropped
      // run's mark, as it does its text.
      slots[count] = marks->offset(end);
      count += written;
    }
    at = written ? end : at;
  }
  if constexpr (kMarked) marks->addMarks(count);
  if (found.openAtRowEnd) {
    // Still burning at the row's end: closed there, uncompensated.
    const std::uint32_t start = changes[2 * found.pairs];
    if (rowEnds_ && rowEnds_->goesBack(start)) {
      at = copyText(copyText(at, rowEnds_->approach(start)), rowEnds_->burn(start));
    } else {
      at = columns.start(at, start);
      at = copyText(at, rowEndText_);
    }
    if constexpr (kMarked) {
      *marks->marks(1) = marks->offset(at);
      marks->addMarks(1);
    }
  }
  return at;
}

// A row of the same runs as the one before it only repeats that row's text
// up to its sweep end: its own bytes are the sweep end and the next Y.
void PlainRows::survey(RowBand& band, unsigned worker) {
  Worker& own = workers_[worker];
  band.found.clear();
  band.rowRecord.clear();
  band.textBound = 0;
  std::size_t record = 0;
  for (std::int64_t y = band.firstRow; y >= band.lastRow; --y) {
    own.runs.load(y);
    // own.bits may come from another band that this Worker surveyed, whose records are not in this
    // band; the empty check makes the first row store its own.
    if (band.rowRecord.empty() || own.runs.loaded() != own.bits) {
      const RowRuns::Found found = own.runs.find();
      record = band.found.size();
      const std::size_t changes = 2 * found.pairs + (found.openAtRowEnd ? 1 : 0);
      // A record is the pairs, the open flag and the changes: 5, 9, 12 is stored as 1, 1, 5, 9,
      // 12, and the next record begins five entries on.
      band.found.push_back(static_cast<std::uint32_t>(found.pairs));
      band.found.push_back(found.openAtRowEnd ? 1 : 0);
      band.found.insert(band.found.end(), found.changes, found.changes + changes);
      own.bits = own.runs.loaded();
      band.textBound += rowRoom(found.pairs);
    } else {
      band.textBound += sweepEndRoom();
    }
    band.rowRecord.push_back(static_cast<std::uint32_t>(record));
  }
}

void PlainRows::format(RowBand& band, unsigned) {
  std::size_t keptFrom = 0, keptSize = 0;
  std::uint32_t keptRecord = 0;
  bool kept = false;
  for (std::int64_t y = band.firstRow; y >= band.lastRow; --y) {
    const std::uint32_t record = band.rowRecord[static_cast<std::size_t>(band.firstRow - y)];
    // Record 0 is a valid record, so kept, not keptRecord, tells whether there is a text to
    // repeat.
    if (kept && record == keptRecord) {
      band.repeat(keptFrom, keptSize);
    } else {
      const RowRuns::Found found{band.found.data() + record + kRecordHead, band.found[record],
                                 band.found[record + 1] != 0};
      char* start = band.end();
      char* at = runsText<false>(copyText(start, "G1 "), found);
      // The kept part begins with "G1 " and stops before the sweep end, whose Y is worked out anew
      // for each row.
      keptFrom = band.offset(start);
      keptSize = static_cast<std::size_t>(at - start);
      keptRecord = record;
      kept = true;
      band.wrote(at);
    }
    band.wrote(writeSweepEnd(band.end(), y));
  }
}

}  // namespace vemo
