// What writing a program takes that depends on nothing but the picture's
// size, started as soon as the size is known and made while its rows are
// still being read: the column texts, on threads of their own, and the
// row bands' workers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "gcode/column_texts.h"
#include "gcode/row_bands.h"
#include "gcode/scan_geometry.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "system/thread_crew.h"

namespace vemo {

struct ColumnTextSet {
  ColumnTexts forward;                  // left to right
  std::optional<ColumnTexts> reversed;  // right to left, for rows swept both ways
};

class WritingAhead {
 public:
  WritingAhead(const Settings& settings, const Options& options);

  // Starts making the tables for a picture `width` columns wide, and the
  // workers of its row bands, where it has them.
  void start(std::uint32_t width, std::uint32_t height);

  // The tables for `width` columns: those started for that width, else
  // made now (the right-to-left one on a thread beside). What making them
  // threw comes out here.
  ColumnTextSet take(std::uint32_t width);

  // The banding of `rows` scanned rows `width` columns wide, with the
  // workers started ahead.
  Banding banding(std::uint32_t width, std::int64_t rows);

 private:
  void startReversed(std::optional<ColumnTextsOnThread>& making, std::uint32_t width) const;

  const ScanGeometry geometry_, reversedGeometry_;
  const std::string joinedPower_;  // the burn suffix, when a record holds it
  const bool bothWays_;
  const std::int8_t yCompensationLines_;
  std::uint32_t startedWidth_ = 0;
  std::optional<ColumnTextsOnThread> forward_, reversed_;
  ThreadCrew rowWorkers_;
};

}  // namespace vemo
