#include "gcode/writer_memory.h"

#include "gcode/column_texts.h"
#include "numtext/numtext.h"
#include "system/program_buffer.h"

namespace vemo {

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

}  // namespace vemo
