// The rows as the program has always swept them: every scanned row from X0
// to the sweep end, left to right, then back to X0 on the row above. With
// VemoOptions.cfg (mirror, negative or passes), a run that only the row's
// end closes is burned the way the row goes (see row_end_runs.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gcode/column_texts.h"
#include "gcode/row_bands.h"
#include "gcode/row_end_runs.h"
#include "gcode/row_runs.h"
#include "gcode/row_text.h"
#include "gcode/scan_geometry.h"
#include "raster/binary_raster.h"
#include "settings/settings.h"
#include "system/program_buffer.h"

namespace vemo {

class PlainRows final : public BandWork {
 public:
  // `columns`: the left-to-right table of the raster's columns;
  // `forwardRowEnds`: runs closed by the row's end burned the way it goes.
  PlainRows(const BinaryRaster& raster, const Settings& settings, const ScanGeometry& geometry, const Banding& banding,
            ColumnTexts columns, bool forwardRowEnds);

  // Every scanned row once.
  void writePass(ProgramBuffer& out);

  void survey(RowBand& band, unsigned worker) override;
  void order(RowBand&) override {}
  void format(RowBand& band, unsigned worker) override;

 private:
  struct Worker {
    explicit Worker(const PlainRows& rows) : runs(rows.raster_, rows.yCompensation_) {}
    RowRuns runs;
    std::vector<std::uint64_t> bits;  // of the row last surveyed
  };

  // A row's runs text, with the power text joined to its burning moves;
  // kMarked: a long power text held apart, `marks` noting where it goes
  // after each burning move.
  template <bool kMarked>
  char* runsText(char* at, const RowRuns::Found& found, RowText* marks = nullptr) const;
  char* writeSweepEnd(char* at, std::int64_t y) const;
  std::size_t sweepEndRoom() const;
  std::size_t rowRoom(std::size_t pairs) const;

  const BinaryRaster& raster_;
  const std::int8_t yCompensation_;
  const std::uint32_t width_, height_;
  const RowRange rows_;
  const ScanGeometry geometry_;
  const std::string burnSuffix_;
  const bool powerJoined_;
  const ColumnTexts columns_;
  const std::size_t runRoom_;
  const Banding banding_;
  std::string rowEndText_;  // a run closed by the row's end
  std::optional<RowEndRuns> rowEnds_;
  std::string sweepEnd_;  // from the sweep's end to the next row's "Y"
  std::vector<Worker> workers_;

  // One row after the other: a row of the same runs as the one before it
  // has the same text.
  RowText text_;
  std::vector<std::uint64_t> textRuns_;
  bool textValid_ = false;
};

}  // namespace vemo
