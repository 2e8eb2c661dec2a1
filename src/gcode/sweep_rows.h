// The rows as VemoOptions.cfg may ask for them, for shorter jobs:
//
// - trimmed: a row is swept only from its first run's start less the
//   overscan to its last run's end plus the overscan, and a row without a
//   run is not swept at all;
// - both ways: every other swept row goes right to left, with the same runs
//   (the same compensation, the same short-run filter), every X moved by
//   the reverse offset;
// - skip blank: a blank span between two runs longer than the setting is
//   crossed by a rapid move straight to the next run's start ("G0 X.. S0",
//   then "G1 " before its burning move). On a straight line a controller
//   of Grbl's kind slows the rapid move to the feed just as it ends, so
//   the head is at the feed over the run without any overscan before it,
//   and no line is added.
//
// A run that only the row's end closes is burned the way its row goes
// (see row_end_runs.h).
//
// Each swept row begins with a rapid move to its start ("G0 X.. Y..")
// instead of ending with one back to X0.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gcode/column_texts.h"
#include "gcode/row_bands.h"
#include "gcode/row_end_runs.h"
#include "gcode/row_runs.h"
#include "gcode/row_text.h"
#include "gcode/scan_geometry.h"
#include "gcode/writing_ahead.h"
#include "raster/binary_raster.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "system/program_buffer.h"

namespace vemo {

class SweepRows final : public BandWork {
 public:
  // `tables`: those of the raster's columns, right to left too when rows
  // are swept both ways.
  SweepRows(const BinaryRaster& raster, const Settings& settings, const Options& options, const ScanGeometry& geometry,
            const Banding& banding, ColumnTextSet tables);

  // Every scanned row once, the first swept row left to right.
  void writePass(ProgramBuffer& out);

  void survey(RowBand& band, unsigned worker) override;
  void order(RowBand& band) override;
  void format(RowBand& band, unsigned worker) override;

 private:
  struct Run {
    std::uint32_t start, last;
    bool atRowEnd;  // closed by the row's end, without compensation there
  };
  // A row's text for one direction, kept for the next row of the same runs.
  struct Kept {
    std::vector<std::uint64_t> bits;
    bool valid = false;
    bool swept = false;  // false: a trimmed row without a run
    std::string startX;  // where the row's rapid move goes
    RowText text;        // from "G1 " to the row's end
  };
  // Where a row's sweep begins and ends.
  struct Ends {
    std::string left, right;
  };
  struct Worker {
    explicit Worker(const SweepRows& rows) : runs(rows.raster_, rows.yCompensation_) {}
    RowRuns runs;
    std::vector<std::uint64_t> bits;  // of the row last surveyed
    std::vector<Run> written;
  };

  void findWrittenRuns(RowRuns& runs, std::vector<Run>& written) const;
  void build(Kept& kept, bool reversed);
  std::size_t textRoom(std::size_t runCount) const;
  Ends rowEnds(const std::vector<Run>& written, bool reversed) const;
  // The row's text from "G1 " to its end; `marks` notes where a long power
  // text goes.
  char* writeRow(char* at, const std::vector<Run>& written, bool reversed, const Ends& ends, RowText* marks) const;
  char* writeForward(char* at, const std::vector<Run>& written, RowText* marks) const;
  char* writeReversed(char* at, const std::vector<Run>& written, RowText* marks) const;
  // The rapid move to a row's start, at the row's Y.
  char* writeRapid(char* at, std::string_view startX, std::int64_t y) const;
  bool skipsGap(const Run& before, const Run& after) const;
  long double endExact(const Run& run) const;
  void markPower(RowText* marks, char* at) const;

  const BinaryRaster& raster_;
  const std::int8_t yCompensation_;
  RowRuns runs_;
  const std::uint32_t width_, height_;
  const RowRange rows_;
  const Options options_;
  const ScanGeometry geometry_, reversedGeometry_;
  const long double margin_;  // the overscan, none when it is negative
  const std::string burnSuffix_;
  const bool powerJoined_;
  const ColumnTexts forward_;
  const std::optional<ColumnTexts> reversed_;
  const RowEndRuns forwardRowEnds_, reversedRowEnds_;
  const Banding banding_;
  std::string forwardRowEnd_, reversedRowEnd_;
  std::vector<Run> written_;
  Kept kept_[2];  // left to right, right to left
  std::vector<Worker> workers_;
  long swept_ = 0;  // rows swept so far in the pass
};

}  // namespace vemo
