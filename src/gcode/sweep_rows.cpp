/*
 * Turns scanned rows into G-code text, a rapid move to each swept row's start followed by its
 * runs. A pass goes row by row, keeping the last text of each direction for rows of equal runs, or
 * in bands. A band needs survey() to find the runs, then order() to settle which rows are swept
 * and which way, then format() to write them. Both paths share findWrittenRuns(), rowEnds() and
 * writeRow(). They also share the count swept_, which decides direction and therefore has to
 * advance in row order.
 */
#include "gcode/sweep_rows.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "gcode/coordinate_text.h"
#include "numtext/numtext.h"

namespace vemo {
namespace {

// Room for the words a skipped span adds: "G0 " and "G1 ".
constexpr std::size_t kSkipRoom = 6;
// Room for the end of a row: "X.. S0\n".
constexpr std::size_t kRowEndRoom = 1 + kMaxNumberText + 8;
// Room for a row's rapid move to its start: "G0 X.. Y..\n".
constexpr std::size_t kRapidRoom = 2 * kMaxNumberText + 16;
// A band row's flags.
constexpr std::uint8_t kSwept = 1, kReversed = 2;

// A coordinate stored as a 32-bit value, as the text the program holds.
std::string singleText(long double placedMm) {
  // The text gets no terminator: coordinateTextTo() returns its end, and the two pointers bound
  // the string.
  char text[kMaxNumberText];
  return std::string(text, coordinateTextTo(text, static_cast<float>(placedMm)));
}

}  // namespace

SweepRows::SweepRows(const BinaryRaster& raster, const Settings& settings, const Options& options,
                     const ScanGeometry& geometry, const Banding& banding, ColumnTextSet tables)
    : raster_(raster),
      yCompensation_(settings.yCompensationLines),
      runs_(raster, settings.yCompensationLines),
      width_(raster.width()),
      height_(raster.height()),
      rows_(scannedRows(height_, settings.yCompensationLines)),
      options_(options),
      geometry_(geometry),
      reversedGeometry_(reversedGeometryOf(geometry, options)),
      margin_(std::max(0.0L, static_cast<long double>(geometry.overscanMm))),
      burnSuffix_(burnSuffixOf(settings)),
      powerJoined_(burnSuffix_.size() <= kLongestJoinedPower),
      forward_(std::move(tables.forward)),
      reversed_(std::move(tables.reversed)),
      forwardRowEnds_(geometry_, width_, false, powerJoined_ ? burnSuffix_ : ""),
      reversedRowEnds_(reversedGeometry_, width_, true, powerJoined_ ? burnSuffix_ : ""),
      banding_(banding) {
  // Left to right, the row's end is where a burn stops, so its text takes the power suffix when
  // that is joined. Right to left, the same place is where the head arrives before burning, so it
  // is always S0.
  if (width_ > 0) {
    forwardRowEnd_ = std::string("X") + singleText(geometry_.rowEndRunEndMm(width_));
    if (powerJoined_) forwardRowEnd_ += burnSuffix_;
    reversedRowEnd_ = std::string("X") + singleText(reversedGeometry_.rowEndRunEndMm(width_)) + " S0\n";
  }
}

void SweepRows::writePass(ProgramBuffer& out) {
  swept_ = 0;
  if (powerJoined_ && banding_.banded) {
    // Made once and reused by later passes. The loop includes banding_.workers itself, so worker
    // numbers 0 to banding_.workers are valid indexes, each with row buffers of its own.
    if (workers_.empty())
      for (unsigned k = 0; k <= banding_.workers; ++k) workers_.emplace_back(*this);
    makeRowsInBands(*this, rows_.first, rows_.last, banding_, out);
    return;
  }
  for (std::int64_t y = rows_.first; y >= rows_.last; --y) {
    if (out.failed()) return;
    runs_.load(y);
    // Direction follows the count of swept rows, not y. A trimmed blank row leaves the count
    // alone, so with rows swept, blank, swept, the third still goes right to left.
    const bool reversed = options_.direction == Direction::kBoth && swept_ % 2 == 1;
    Kept& kept = kept_[reversed];
    if (!kept.valid || runs_.loaded() != kept.bits) build(kept, reversed);
    if (!kept.swept) continue;
    ++swept_;
    char* at = out.reserve(kept.startX.size() + kMaxNumberText + 16);
    out.commit(writeRapid(at, kept.startX, y));
    // A power text too long to be joined is passed here, to go in at the places markPower() noted.
    kept.text.appendTo(out, burnSuffix_);
    out.markWholeLines();
  }
}

char* SweepRows::writeRapid(char* at, std::string_view startX, std::int64_t y) const {
  at = copyText(at, "G0 X");
  at = copyText(at, startX);
  at = copyText(at, " Y");
  // Rows run downwards, so row y is the one that follows y + 1.
  at = coordinateTextTo(at, geometry_.nextRowYMm(height_, y + 1));
  *at++ = '\n';
  return at;
}

void SweepRows::findWrittenRuns(RowRuns& runs, std::vector<Run>& written) const {
  written.clear();
  if (!rows_.runsPossible) return;
  const RowRuns::Found found = runs.find();
  const ColumnTexts::View columns = forward_.view();
  for (std::size_t k = 0; k < found.pairs; ++k) {
    // Changes come in pairs of a run's first column and the column after its last: 3 and 7 give
    // the run 3 to 6.
    const std::uint32_t start = found.changes[2 * k], last = found.changes[2 * k + 1] - 1;
    // The forward table decides for both directions, so a row keeps the same runs whichever way it
    // is swept.
    if (columns.endValue(last) > columns.shortRunBound(start)) written.push_back({start, last, false});
  }
  // The unpaired last change starts a run that reaches the edge. Changes 3, 7, 12 at width 15 add
  // the run 12 to 14, which the short-run test does not touch.
  if (found.openAtRowEnd) written.push_back({found.changes[2 * found.pairs], width_ - 1, true});
}

long double SweepRows::endExact(const Run& run) const {
  return run.atRowEnd ? geometry_.rowEndRunEndExact(width_) : geometry_.runEndExact(run.last);
}

bool SweepRows::skipsGap(const Run& before, const Run& after) const {
  if (!options_.skipBlankMm) return false;
  // `before` is the run on the left in either direction. It is never the one closed by the row's
  // end, which is always last, so its end can be taken from its column. A gap exactly as long as
  // the setting is not skipped.
  const long double startMm = geometry_.runStartMm(after.start);
  const long double endMm = geometry_.runEndMm(before.last);
  return startMm - endMm > static_cast<long double>(*options_.skipBlankMm);
}

void SweepRows::markPower(RowText* marks, char* at) const {
  // This return also protects format(), which passes null marks: bands are used only when the
  // power is joined.
  if (powerJoined_) return;
  *marks->marks(1) = marks->offset(at);
  marks->addMarks(1);
}

std::size_t SweepRows::textRoom(std::size_t runCount) const {
  // An upper bound for either direction, because survey() asks for it before order() has chosen
  // one.
  const std::size_t runRoom = std::max(forward_.runRoom(), reversed_ ? reversed_->runRoom() : 0);
  return 3 + runCount * (runRoom + kSkipRoom) + forwardRowEnd_.size() + reversedRowEnd_.size() + 2 * kRowEndRoom;
}

void SweepRows::build(Kept& kept, bool reversed) {
  kept.bits = runs_.loaded();
  // Set before the early return below, so that further blank rows of the same bits are not
  // searched again.
  kept.valid = true;
  findWrittenRuns(runs_, written_);
  kept.swept = options_.sweep == Sweep::kFull || !written_.empty();
  if (!kept.swept) return;
  const Ends ends = rowEnds(written_, reversed);
  kept.text.finish(writeRow(kept.text.start(textRoom(written_.size())), written_, reversed, ends, &kept.text));
  kept.startX = reversed ? ends.right : ends.left;
}

SweepRows::Ends SweepRows::rowEnds(const std::vector<Run>& written, bool reversed) const {
  // The row's two ends: the full sweep's, or one overscan beyond its runs.
  const ScanGeometry& placing = reversed ? reversedGeometry_ : geometry_;
  long double leftExact = 0, rightExact = geometry_.sweepEndExact(width_);
  if (options_.sweep == Sweep::kTrimmed) {
    // Trimmed rows need at least one run here; callers leave out unswept rows first. Ends are
    // limited to the full sweep before the offset is applied: a run starting at 2 mm with a 5 mm
    // margin begins at 0, not at -3.
    leftExact = std::max(0.0L, geometry_.runStartExact(written.front().start) - margin_);
    rightExact = std::min(rightExact, endExact(written.back()) + margin_);
    return {singleText(placing.placed(leftExact)), singleText(placing.placed(rightExact))};
  }
  // A full sweep to the right starts at a plain 0, while one to the left must shift its 0 by the
  // reverse offset.
  return {reversed ? singleText(placing.placed(0)) : "0",
          formatDouble(static_cast<double>(placing.placed(rightExact)))};
}

char* SweepRows::writeRow(char* at, const std::vector<Run>& written, bool reversed, const Ends& ends,
                          RowText* marks) const {
  at = copyText(at, "G1 ");
  at = reversed ? writeReversed(at, written, marks) : writeForward(at, written, marks);
  at = copyText(at, "X");
  at = copyText(at, reversed ? ends.left : ends.right);
  return copyText(at, " S0\n");
}

// A run's two moves: to where it starts burning at power 0, rapidly when
// a skipped span lies before it, then the burning move at the feed.
char* SweepRows::writeForward(char* at, const std::vector<Run>& written, RowText* marks) const {
  const ColumnTexts::View columns = forward_.view();
  for (std::size_t k = 0; k < written.size(); ++k) {
    const Run& run = written[k];
    const bool skip = k > 0 && skipsGap(written[k - 1], run);
    if (skip) at = copyText(at, "G0 ");
    // The row's end carries no compensation but a run's start does, so the usual two moves could
    // point against the sweep. Where goesBack() says so, both moves come from the row-end table
    // instead.
    if (run.atRowEnd && forwardRowEnds_.goesBack(run.start)) {
      at = copyText(at, forwardRowEnds_.approach(run.start));
      if (skip) at = copyText(at, "G1 ");
      at = copyText(at, forwardRowEnds_.burn(run.start));
    } else {
      at = columns.start(at, run.start);
      if (skip) at = copyText(at, "G1 ");
      at = run.atRowEnd ? copyText(at, forwardRowEnd_) : columns.end(at, run.last);
    }
    // The burning move's X has just been written, so this is where its power belongs.
    markPower(marks, at);
  }
  return at;
}

char* SweepRows::writeReversed(char* at, const std::vector<Run>& written, RowText* marks) const {
  // Needs the right-to-left tables, which the constructor must be given when rows are swept both
  // ways.
  const ColumnTexts::View columns = reversed_->view();
  for (std::size_t k = written.size(); k-- > 0;) {
    const Run& run = written[k];
    // The run just burned is the one to the right, k + 1, yet skipsGap() still takes the left one
    // first.
    const bool skip = k + 1 < written.size() && skipsGap(run, written[k + 1]);
    if (skip) at = copyText(at, "G0 ");
    if (run.atRowEnd && reversedRowEnds_.goesBack(run.start)) {
      at = copyText(at, reversedRowEnds_.approach(run.start));
      if (skip) at = copyText(at, "G1 ");
      at = copyText(at, reversedRowEnds_.burn(run.start));
    } else {
      // Mirrors writeForward(): the head arrives at the run's right end and burns towards its
      // start.
      at = run.atRowEnd ? copyText(at, reversedRowEnd_) : columns.end(at, run.last);
      if (skip) at = copyText(at, "G1 ");
      at = columns.start(at, run.start);
    }
    markPower(marks, at);
  }
  return at;
}

// A band's record of a row: the count of its written runs, then each run's
// start, last column and whether the row's end closes it. Of rows of the
// same runs one after the other, the first of each direction makes the
// text; the others repeat it after a rapid move of their own.
void SweepRows::survey(RowBand& band, unsigned worker) {
  Worker& own = workers_[worker];
  band.found.clear();
  band.rowRecord.clear();
  band.textBound = 0;
  std::size_t record = 0;
  int seen = 0;  // rows of the record so far
  for (std::int64_t y = band.firstRow; y >= band.lastRow; --y) {
    if (rows_.runsPossible) own.runs.load(y);
    // A band's first row always gets a record, even if the worker's bits match, since those may
    // come from another band whose records are not in this one.
    if (band.rowRecord.empty() || (rows_.runsPossible && own.runs.loaded() != own.bits)) {
      findWrittenRuns(own.runs, own.written);
      record = band.found.size();
      band.found.push_back(static_cast<std::uint32_t>(own.written.size()));
      // Runs 3 to 6 and 12 to 14, the latter closed by the row's end, are stored as 2, 3, 6, 0,
      // 12, 14, 1.
      for (const Run& run : own.written) band.found.insert(band.found.end(), {run.start, run.last, run.atRowEnd});
      if (rows_.runsPossible) own.bits = own.runs.loaded();
      seen = 0;
    }
    band.rowRecord.push_back(static_cast<std::uint32_t>(record));
    // Only a record's first two rows can need new text, one for each direction; later ones are
    // counted here for their rapid move alone.
    band.textBound += kRapidRoom + (seen++ < 2 ? textRoom(band.found[record]) : 0);
  }
}

void SweepRows::order(RowBand& band) {
  band.rowFlags.clear();
  for (const std::uint32_t record : band.rowRecord) {
    const bool swept = options_.sweep == Sweep::kFull || band.found[record] > 0;
    const bool reversed = options_.direction == Direction::kBoth && swept_ % 2 == 1;
    // The count carries over from band to band, so bands must pass through here one at a time and
    // in row order.
    swept_ += swept;
    band.rowFlags.push_back(static_cast<std::uint8_t>((swept ? kSwept : 0) | (reversed ? kReversed : 0)));
  }
}

void SweepRows::format(RowBand& band, unsigned worker) {
  Worker& own = workers_[worker];
  struct Made {
    bool valid = false;
    std::uint32_t record = 0;
    std::string startX;
    std::size_t from = 0, size = 0;
  } made[2];  // the last text of each direction: left to right, right to left
  for (std::int64_t y = band.firstRow; y >= band.lastRow; --y) {
    const auto row = static_cast<std::size_t>(band.firstRow - y);
    const std::uint8_t flags = band.rowFlags[row];
    if (!(flags & kSwept)) continue;
    const bool reversed = flags & kReversed;
    const std::uint32_t record = band.rowRecord[row];
    Made& kept = made[reversed];
    // Equal offsets mean the same record, so the text already in this band fits and only the rapid
    // move, with its own Y, is new.
    if (kept.valid && kept.record == record) {
      band.wrote(writeRapid(band.end(), kept.startX, y));
      band.repeat(kept.from, kept.size);
      continue;
    }
    own.written.clear();
    // Skips the record's count to reach its first triple.
    const std::uint32_t* runs = band.found.data() + record + 1;
    for (std::uint32_t k = 0; k < band.found[record]; ++k, runs += 3)
      own.written.push_back({runs[0], runs[1], runs[2] != 0});
    const Ends ends = rowEnds(own.written, reversed);
    kept.startX = reversed ? ends.right : ends.left;
    band.wrote(writeRapid(band.end(), kept.startX, y));
    // Taken after the rapid move, so that the stretch kept for repeating holds no Y.
    char* start = band.end();
    char* at = writeRow(start, own.written, reversed, ends, nullptr);
    kept = {true, record, kept.startX, band.offset(start), static_cast<std::size_t>(at - start)};
    band.wrote(at);
  }
}

}  // namespace vemo
