#include "engrave/scan_writer.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engrave/column_table.h"
#include "engrave/column_tables.h"
#include "engrave/plain_rows.h"
#include "engrave/scan_geometry.h"
#include "engrave/sweep_rows.h"
#include "numtext/numtext.h"

namespace vemo {
namespace {

// The header's move to the first row: Y 0, or one pitch up when the bottom
// row is not scanned.
std::string firstRowYText(const Settings& settings, const ScanGeometry& geometry) {
  return settings.yCompensationLines == 2 ? formatDouble(geometry.raisedFirstRowYMm()) : "0";
}

}  // namespace

MemoryBeside writerMemory(const Settings& settings, const Options& options) {
  // A column's record: the values, the start text and the end text with a
  // short power text, in pieces, on a whole cache line; while the records
  // are made, the texts and values once more (some 90 bytes); the changes
  // and the lit columns of a row. Rows swept both ways have a second table.
  const std::size_t suffix = settings.powerCommand.size() + 2;
  const std::size_t joined = suffix <= kLongestJoinedPower ? suffix : 0;
  const std::size_t record =
      (kPiece + roundUpToPiece(1 + kMaxNumberText + 4) + roundUpToPiece(1 + kMaxNumberText + joined) + 63) / 64 * 64;
  const int tables = options.direction == Direction::kBoth ? 2 : 1;
  MemoryBeside memory;
  memory.perColumn = static_cast<long double>(tables * record + 90 + 4 + 1);
  const long double texts = static_cast<long double>(settings.powerCommand.size()) + settings.speedCommand.size() +
                            settings.laserModeCommand.size();
  memory.fixed = 4 * texts + 4 * static_cast<long double>(ProgramBuffer::kBlockSize);
  return memory;
}

void prepareRaster(BinaryRaster& raster, const Options& options) {
  if (options.mirror == Mirror::kX) raster.mirrorColumns();
  if (options.mirror == Mirror::kY) raster.mirrorRows();
  if (options.negative) raster.invert();
}

void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, const Options& options,
                         const Banding& banding, ColumnTablesAhead& tables, ProgramBuffer& out) {
  const ScanGeometry geometry = scanGeometryOf(settings);
  const std::string firstRowY = firstRowYText(settings, geometry);
  out.append("G90\nG0 X0 Y" + firstRowY + " " + settings.speedCommand + "\n" + settings.laserModeCommand + "\nM8\n");
  out.markWholeLines();

  std::optional<PlainRows> plain;
  std::optional<SweepRows> sweeps;
  if (options.plainRows())
    plain.emplace(raster, settings, geometry, banding, std::move(tables.take(raster.width()).forward));
  else
    sweeps.emplace(raster, settings, options, geometry, banding, tables.take(raster.width()));
  for (int pass = 1; pass <= options.passes && !out.failed(); ++pass) {
    if (options.passes > 1) {
      // Each pass says which it is, and starts again at the first row.
      out.append("(pass " + std::to_string(pass) + " of " + std::to_string(options.passes) + ")\n");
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
                         ColumnTablesAhead& tables, ProgramBuffer& out) {
  const RowRange rows = scannedRows(raster.height(), settings.yCompensationLines);
  writeMachineProgram(raster, settings, options, bandingFor(raster.width(), rows.first - rows.last + 1), tables,
                      out);
}

void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, const Options& options,
                         const Banding& banding, ProgramBuffer& out) {
  ColumnTablesAhead tables(settings, options);
  writeMachineProgram(raster, settings, options, banding, tables, out);
}

void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, const Options& options,
                         ProgramBuffer& out) {
  ColumnTablesAhead tables(settings, options);
  writeMachineProgram(raster, settings, options, tables, out);
}

void writeMachineProgram(const BinaryRaster& raster, const Settings& settings, ProgramBuffer& out) {
  writeMachineProgram(raster, settings, Options{}, out);
}

}  // namespace vemo
