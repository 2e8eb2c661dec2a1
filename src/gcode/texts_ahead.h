// The column texts a program is written with, made on threads of their
// own: started as soon as the picture's width is known, they are made
// while its rows are still being read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gcode/column_texts.h"
#include "gcode/scan_geometry.h"
#include "settings/options.h"
#include "settings/settings.h"

namespace vemo {

struct ColumnTextSet {
  ColumnTexts forward;                  // left to right
  std::optional<ColumnTexts> reversed;  // right to left, for rows swept both ways
};

class ColumnTextsAhead {
 public:
  ColumnTextsAhead(const Settings& settings, const Options& options);

  // Starts making the tables for a picture `width` columns wide.
  void start(std::uint32_t width);

  // The tables for `width` columns: those started for that width, else
  // made now (the right-to-left one on a thread beside). What making them
  // threw comes out here.
  ColumnTextSet take(std::uint32_t width);

 private:
  void startReversed(std::optional<ColumnTextsOnThread>& making, std::uint32_t width) const;

  const ScanGeometry geometry_, reversedGeometry_;
  const std::string joinedPower_;  // the burn suffix, when a record holds it
  const bool bothWays_;
  std::uint32_t startedWidth_ = 0;
  std::optional<ColumnTextsOnThread> forward_, reversed_;
};

}  // namespace vemo
