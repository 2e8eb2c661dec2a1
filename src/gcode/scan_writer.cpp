/*
 * Writes the header, the passes and the trailer of the program around one row writer, PlainRows or
 * SweepRows as the options decide. That writer is built once, with the column texts taken from the
 * tables, and serves every pass. The shorter overload works out the number of scanned rows, lets
 * the tables choose the banding and calls the longer one.
 */
#include "gcode/scan_writer.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gcode/column_texts.h"
#include "gcode/plain_rows.h"
#include "gcode/scan_geometry.h"
#include "gcode/sweep_rows.h"
#include "gcode/writing_ahead.h"
#include "numtext/numtext.h"

namespace vemo {
namespace {

// The header's move to the first row: Y 0, or one pitch up when the bottom
// row is not scanned.
std::string firstRowYText(const Settings& settings, const ScanGeometry& geometry) {
  return settings.yCompensationLines == 2 ? formatDouble(geometry.raisedFirstRowYMm()) : "0";
}

}  // namespace

void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, const Options& options,
                         const Banding& banding, WritingAhead& tables, ProgramBuffer& out, std::string_view head) {
  const ScanGeometry geometry = scanGeometryOf(settings);
  const std::string firstRowY = firstRowYText(settings, geometry);
  out.append("G90\n");
  out.append(head);
  out.append("G0 X0 Y" + firstRowY + " " + settings.speedCommand + "\n" + settings.laserModeCommand + "\nM8\n");
  out.markWholeLines();

  // Just one of the two is filled; the pass loop tells them apart by whether sweeps holds a value.
  std::optional<PlainRows> plain;
  std::optional<SweepRows> sweeps;
  if (options.plainRows())
    plain.emplace(raster, settings, geometry, banding, std::move(tables.take(raster.width()).forward),
                  !options.asWithoutFile());
  else
    sweeps.emplace(raster, settings, options, geometry, banding, tables.take(raster.width()));
  // A failed output ends the passes, but the trailer is still appended.
  for (int pass = 1; pass <= options.passes && !out.failed(); ++pass) {
    if (options.passes > 1) {
      // Each pass says which it is, and starts again at the first row.
      out.append("(pass " + std::to_string(pass) + " of " + std::to_string(options.passes) + ")\n");
      // The header has already made this move for the first pass.
      if (pass > 1 && options.plainRows()) out.append("G0 X0 Y" + firstRowY + "\n");
      out.markWholeLines();
    }
    if (sweeps)
      sweeps->writePass(out);
    else
      plain->writePass(out);
  }
  out.append("M5\nM9\nM2\n");
  out.markWholeLines();
}

void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, const Options& options,
                         WritingAhead& tables, ProgramBuffer& out, std::string_view head) {
  const RowRange rows = scannedRows(raster.height(), settings.yCompensationLines);
  // Both ends count: height 4 with compensation 2 scans rows 2 and 1, so 2 - 1 + 1 = 2. With no
  // row to scan the count is 0 or negative.
  writeMachineProgram(raster, settings, options, tables.banding(raster.width(), rows.first - rows.last + 1), tables,
                      out, head);
}

}  // namespace vemo
