/*
 * Makes a picture's column tables ahead of use and hands them over by width. A start() sets them
 * going on their threads; the matching take() collects them and leaves nothing behind, and a
 * take() without one builds its own set.
 */
#include "gcode/texts_ahead.h"

#include <utility>

namespace vemo {
namespace {

constexpr const char* kLaserOff = " S0\n";

}  // namespace

ColumnTextsAhead::ColumnTextsAhead(const Settings& settings, const Options& options)
    : geometry_(scanGeometryOf(settings)),
      reversedGeometry_(reversedGeometryOf(geometry_, options)),
      joinedPower_(burnSuffixOf(settings).size() <= kLongestJoinedPower ? burnSuffixOf(settings) : ""),
      bothWays_(options.direction == Direction::kBoth) {}

void ColumnTextsAhead::startReversed(std::optional<ColumnTextsOnThread>& making, std::uint32_t width) const {
  // The two suffixes change places against the forward table: right to left, a run is entered at
  // its end, so the power goes with its start.
  if (bothWays_) making.emplace(width, reversedGeometry_, joinedPower_, kLaserOff);
}

void ColumnTextsAhead::start(std::uint32_t width) {
  reversed_.reset();
  forward_.reset();
  startedWidth_ = width;
  forward_.emplace(width, geometry_, kLaserOff, joinedPower_);
  startReversed(reversed_, width);
}

ColumnTextSet ColumnTextsAhead::take(std::uint32_t width) {
  if (!forward_ || startedWidth_ != width) {
    std::optional<ColumnTextsOnThread> reversed;
    startReversed(reversed, width);
    ColumnTextSet tables{ColumnTexts(width, geometry_, kLaserOff, joinedPower_), std::nullopt};
    if (reversed) tables.reversed.emplace(reversed->take());
    return tables;
  }
  ColumnTextSet tables{forward_->take(), std::nullopt};
  if (reversed_) tables.reversed.emplace(reversed_->take());
  // Emptied so that a second take() makes new tables instead of asking spent ones.
  forward_.reset();
  reversed_.reset();
  return tables;
}

}  // namespace vemo
