// How far a reader has filled a raster from the top, told as it goes, for
// a thread beside it that plans ahead of the writing (the program file's
// pages made while the picture is read): the rows in place, and the runs
// of lit pixels in a sample of them. The reader pays for a count of one
// row in kRowsPerSample; the thread beside reads both figures together.
#pragma once

#include <atomic>
#include <cstdint>

#include "raster/binary_raster.h"

namespace vemo {

// The runs of lit pixels in a row of `width` columns, stored as the raster
// stores its rows (bits past the last column are 0).
std::uint64_t runsInRow(const std::uint8_t* row, std::uint32_t width);

class ReadingProgress {
 public:
  static constexpr std::uint32_t kRowsPerSample = 16;

  struct Figures {
    std::uint32_t rows = 0;         // rows from the top in place
    std::uint32_t sampledRuns = 0;  // runs in rows 0, kRowsPerSample, ... below `rows`
  };

  // A reader that tells its progress says so before its first row, and
  // again when it starts over.
  void begin();
  bool begun() const { return begun_.load(std::memory_order_relaxed); }

  // Row y of `raster` is in place; the rows are told in order, from one
  // thread.
  void rowPlaced(const BinaryRaster& raster, std::uint32_t y);

  // The figures as last told, from any thread.
  Figures figures() const;

 private:
  // Told every kRowsPerTelling rows and at the last: the thread beside
  // needs no more.
  static constexpr std::uint32_t kRowsPerTelling = 64;

  std::atomic<bool> begun_{false};
  std::atomic<std::uint64_t> told_{0};  // rows in the high half, sampled runs in the low
  std::uint64_t runs_ = 0;              // the reader's own count
};

}  // namespace vemo
