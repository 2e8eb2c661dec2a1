// The runs of one row as the scan sees them: the columns lit in the row
// and, as the Y compensation asks, in the rows above and below it, read a
// word at a time, and the columns where that changes between dark and lit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "raster/binary_raster.h"

namespace vemo {

class RowRuns {
 public:
  RowRuns(const BinaryRaster& raster, std::int8_t yCompensation);

  // Reads row y.
  void load(std::int64_t y);
  // The loaded row's lit columns as words (see BinaryRaster::rowWords).
  const std::vector<std::uint64_t>& loaded() const { return bits_; }

  // The runs of the loaded row: `pairs` runs from changes[2k] (its first
  // lit column) to changes[2k + 1] - 1 (its last), and when `openAtRowEnd`
  // one more from changes[2 * pairs] to the last column of the row. Valid
  // until the next find().
  struct Found {
    const std::uint32_t* changes;
    std::size_t pairs;
    bool openAtRowEnd;
  };
  Found find();

 private:
  const BinaryRaster& raster_;
  const std::uint32_t width_;
  const std::size_t wordCount_;
  const std::int8_t yCompensation_;
  std::vector<std::uint64_t> bits_;
  // Room for a change at every column and after the last.
  std::vector<std::uint32_t> changes_;
};

}  // namespace vemo
