/*
 * Writes one pass over the raster, from the bottom row up. writePass() loads a row's bits, picks
 * the direction and has build() make the text, unless that direction's last text came from the
 * same bits; only the rapid move with the row's Y is written afresh. build() lists the runs to
 * burn, writes them in sweep order and adds the row's end. The kept texts outlast a pass, so the
 * next one can use them again.
 */
#include "engrave/sweep_rows.h"

#include <algorithm>
#include <cmath>

#include "engrave/coordinate_text.h"
#include "numtext/numtext.h"

namespace vemo {
namespace {

// Room for the texts a skipped span adds: "X.. S0\nG0 X..\nG1 ".
constexpr std::size_t kSkipRoom = 2 * (1 + kMaxNumberText) + 16;
// Room for the end of a row: "X.. S0\n".
constexpr std::size_t kRowEndRoom = 1 + kMaxNumberText + 8;

char* copyText(char* at, std::string_view text) { return std::copy(text.begin(), text.end(), at); }

// A coordinate stored as a 32-bit value, as the text the program holds.
std::string singleText(long double placedMm) {
  char text[kMaxNumberText];
  return std::string(text, coordinateTextTo(text, static_cast<float>(placedMm)));
}

}  // namespace

// burnSuffix_ and powerJoined_ go into the column tables, so they have to be declared ahead of
// forward_ and reversed_. A forward sweep burns towards a run's end, so the power follows the end
// text; a reversed one burns towards its start, so the power follows the start text.
SweepRows::SweepRows(const BinaryRaster& raster, const Settings& settings, const Options& options,
                     const ScanGeometry& geometry)
    : runs_(raster, settings.yCompensationLines),
      width_(raster.width()),
      height_(raster.height()),
      rows_(scannedRows(height_, settings.yCompensationLines)),
      options_(options),
      geometry_(geometry),
      reversedGeometry_{geometry.pitchMm, geometry.overscanMm, geometry.xCompensationMm, options.reverseOffsetMm},
      margin_(std::max(0.0L, static_cast<long double>(geometry.overscanMm))),
      burnSuffix_(" " + settings.powerCommand + "\n"),
      powerJoined_(burnSuffix_.size() <= kLongestJoinedPower),
      forward_(width_, geometry_, " S0\n", powerJoined_ ? burnSuffix_ : ""),
      reversed_(options.direction == Direction::kBoth
                    ? std::optional<ColumnTable>(std::in_place, width_, reversedGeometry_,
                                                 powerJoined_ ? burnSuffix_ : "", " S0\n")
                    : std::nullopt) {
  if (width_ > 0) {
    forwardRowEnd_ = "X" + singleText(geometry_.rowEndRunEndMm(width_));
    if (powerJoined_) forwardRowEnd_ += burnSuffix_;
    reversedRowEnd_ = "X" + singleText(reversedGeometry_.rowEndRunEndMm(width_)) + " S0\n";
  }
}

void SweepRows::writePass(ProgramBuffer& out) {
  long swept = 0;
  for (std::int64_t y = rows_.first; y >= rows_.last; --y) {
    if (out.failed()) return;
    runs_.load(y);
    // Swept rows count, not raster rows: when blank rows are left out, lit, blank, lit gives
    // forward, nothing, reversed, so the directions still alternate.
    const bool reversed = options_.direction == Direction::kBoth && swept % 2 == 1;
    Kept& kept = kept_[reversed];
    if (!kept.valid || runs_.loaded() != kept.bits) build(kept, reversed);
    if (!kept.swept) continue;
    ++swept;
    // The rapid move to the row's start, at the row's Y.
    char* at = out.reserve(kept.startX.size() + kMaxNumberText + 16);
    at = copyText(at, "G0 X");
    at = copyText(at, kept.startX);
    at = copyText(at, " Y");
    at = coordinateTextTo(at, geometry_.nextRowYMm(height_, y + 1));
    *at++ = '\n';
    out.commit(at);
    kept.text.appendTo(out, burnSuffix_);
    out.markWholeLines();
  }
}

void SweepRows::findWrittenRuns() {
  written_.clear();
  if (!rows_.runsPossible) return;
  const RowRuns::Found found = runs_.find();
  const ColumnTable::View columns = forward_.view();
  for (std::size_t k = 0; k < found.pairs; ++k) {
    // Changes come in pairs, the first lit column and the first dark one after it: 3 and 8 make
    // the run 3 to 7.
    const std::uint32_t start = found.changes[2 * k], last = found.changes[2 * k + 1] - 1;
    if (columns.endValue(last) > columns.shortRunBound(start)) written_.push_back({start, last, false});
  }
  // A run still lit at the row's edge has no second change; it is kept whatever its length.
  if (found.openAtRowEnd) written_.push_back({found.changes[2 * found.pairs], width_ - 1, true});
}

long double SweepRows::endExact(const Run& run) const {
  return run.atRowEnd ? geometry_.rowEndRunEndExact(width_) : geometry_.runEndExact(run.last);
}

bool SweepRows::skipsGap(const Run& before, const Run& after) const {
  if (!options_.skipBlankMm) return false;
  const long double startMm = geometry_.runStartMm(after.start);
  const long double endMm = geometry_.runEndMm(before.last);
  // With a limit of 5 mm and an overscan of 2 mm the gap must exceed 9 mm, so that more than 5 mm
  // remain for the rapid move between the two margins.
  return startMm - endMm > static_cast<long double>(*options_.skipBlankMm) + 2 * margin_;
}

char* SweepRows::writeSkip(char* at, float fromMm, float toMm) {
  *at++ = 'X';
  at = coordinateTextTo(at, fromMm);
  at = copyText(at, " S0\nG0 X");
  at = coordinateTextTo(at, toMm);
  // The coordinates that follow carry no G word, so G1 has to be restored here or the burn would
  // run as a rapid move.
  return copyText(at, "\nG1 ");
}

// A power text too long for the tables is not copied for each run: its place is marked, and
// appendTo() is given burnSuffix_ for these places.
void SweepRows::markPower(RowText& text, char* at) const {
  if (powerJoined_) return;
  *text.marks(1) = text.offset(at);
  text.addMarks(1);
}

void SweepRows::build(Kept& kept, bool reversed) {
  kept.bits = runs_.loaded();
  // Set even when the row has nothing to sweep, so that equal rows after it are passed over
  // without a new search.
  kept.valid = true;
  findWrittenRuns();
  kept.swept = options_.sweep == Sweep::kFull || !written_.empty();
  if (!kept.swept) return;
  const std::size_t runRoom = std::max(forward_.runRoom(), reversed_ ? reversed_->runRoom() : 0);
  const std::size_t room = 3 + written_.size() * (runRoom + kSkipRoom) + forwardRowEnd_.size() +
                           reversedRowEnd_.size() + 2 * kRowEndRoom;
  char* at = kept.text.start(room);
  at = copyText(at, "G1 ");
  at = reversed ? writeReversed(at, kept.text) : writeForward(at, kept.text);

  // The row's two ends: the full sweep's, or one overscan beyond its runs.
  const ScanGeometry& placing = reversed ? reversedGeometry_ : geometry_;
  long double leftExact = 0, rightExact = geometry_.sweepEndExact(width_);
  std::string left, right;
  if (options_.sweep == Sweep::kTrimmed) {
    // At least one run exists here, as a trimmed row without runs has returned above. The ends
    // stay within the full sweep: a run starting at 1 mm with an overscan of 2 mm gives 0, not -1.
    leftExact = std::max(0.0L, geometry_.runStartExact(written_.front().start) - margin_);
    rightExact = std::min(rightExact, endExact(written_.back()) + margin_);
    left = singleText(placing.placed(leftExact));
    right = singleText(placing.placed(rightExact));
  } else {
    left = reversed ? singleText(placing.placed(0)) : "0";
    right = formatDouble(static_cast<double>(placing.placed(rightExact)));
  }
  at = copyText(at, "X");
  at = copyText(at, reversed ? left : right);
  at = copyText(at, " S0\n");
  kept.text.finish(at);
  kept.startX = reversed ? right : left;
}

char* SweepRows::writeForward(char* at, RowText& text) {
  const ColumnTable::View columns = forward_.view();
  for (std::size_t k = 0; k < written_.size(); ++k) {
    const Run& run = written_[k];
    if (k > 0 && skipsGap(written_[k - 1], run))
      at = writeSkip(at, static_cast<float>(geometry_.placed(endExact(written_[k - 1]) + margin_)),
                     static_cast<float>(geometry_.placed(geometry_.runStartExact(run.start) - margin_)));
    at = columns.start(at, run.start);
    at = run.atRowEnd ? copyText(at, forwardRowEnd_) : columns.end(at, run.last);
    markPower(text, at);
  }
  return at;
}

char* SweepRows::writeReversed(char* at, RowText& text) {
  const ColumnTable::View columns = reversed_->view();
  // The index is unsigned, so it is tested before it is decremented: run 0 is still written, and
  // then the loop stops.
  for (std::size_t k = written_.size(); k-- > 0;) {
    const Run& run = written_[k];
    if (k + 1 < written_.size() && skipsGap(run, written_[k + 1]))
      at = writeSkip(at, static_cast<float>(reversedGeometry_.placed(geometry_.runStartExact(written_[k + 1].start) - margin_)),
                     static_cast<float>(reversedGeometry_.placed(endExact(run) + margin_)));
    at = run.atRowEnd ? copyText(at, reversedRowEnd_) : columns.end(at, run.last);
    at = columns.start(at, run.start);
    markPower(text, at);
  }
  return at;
}

}  // namespace vemo
