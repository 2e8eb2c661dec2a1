/*
 * Prepares what depends on the picture's size: the column tables and the workers for its row
 * bands. After start(), take() gives up the tables once, for the same width, while banding() can
 * be called repeatedly, as it lends the workers and leaves them in place.
 */
#include "gcode/writing_ahead.h"

#include <utility>

namespace vemo {
namespace {

constexpr const char* kLaserOff = " S0\n";

}  // namespace

WritingAhead::WritingAhead(const Settings& settings, const Options& options)
    : geometry_(scanGeometryOf(settings)),
      reversedGeometry_(reversedGeometryOf(geometry_, options)),
      joinedPower_(burnSuffixOf(settings).size() <= kLongestJoinedPower ? burnSuffixOf(settings) : ""),
      bothWays_(options.direction == Direction::kBoth),
      yCompensationLines_(settings.yCompensationLines) {}

void WritingAhead::startReversed(std::optional<ColumnTextsOnThread>& making, std::uint32_t width) const {
  if (bothWays_) making.emplace(width, reversedGeometry_, joinedPower_, kLaserOff);
}

void WritingAhead::start(std::uint32_t width, std::uint32_t height) {
  reversed_.reset();
  forward_.reset();
  startedWidth_ = width;
  forward_.emplace(width, geometry_, kLaserOff, joinedPower_);
  startReversed(reversed_, width);
  // Scanning runs from `first` down to `last`, both included, hence the 1: rows 2 to 0 are three.
  const RowRange rows = scannedRows(height, yCompensationLines_);
  rowWorkers_.startAhead(bandingFor(width, rows.first - rows.last + 1).workers);
}

ColumnTextSet WritingAhead::take(std::uint32_t width) {
  if (!forward_ || startedWidth_ != width) {
    std::optional<ColumnTextsOnThread> reversed;
    // Started before the forward table is built here, so that the two are made side by side.
    startReversed(reversed, width);
    ColumnTextSet tables{ColumnTexts(width, geometry_, kLaserOff, joinedPower_), std::nullopt};
    if (reversed) tables.reversed.emplace(reversed->take());
    return tables;
  }
  ColumnTextSet tables{forward_->take(), std::nullopt};
  if (reversed_) tables.reversed.emplace(reversed_->take());
  forward_.reset();
  reversed_.reset();
  return tables;
}

Banding WritingAhead::banding(std::uint32_t width, std::int64_t rows) {
  Banding banding = bandingFor(width, rows);
  // Points into this object, which must outlive the banding it returns.
  banding.crew = &rowWorkers_;
  return banding;
}

}  // namespace vemo
