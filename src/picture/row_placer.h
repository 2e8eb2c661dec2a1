// Decoded rows reduced to one bit on a thread of their own while the
// decoder makes the next ones: for pictures whose reduction costs enough
// (colour, palettes, 16-bit samples) to be worth a thread.
//
// The decoder asks for the buffer of each row in turn, fills it and hands
// it on; the thread places the rows in the same order. A ring of row
// buffers lies between them, so the decoder waits only when the thread has
// fallen a whole ring behind. Each side wakes the other a batch of rows at
// a time (and before it waits), not for every row.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "system/helper_thread.h"

namespace vemo {

class RowPlacer {
 public:
  // Places a decoded row: the row's index and its bytes.
  using Place = std::function<void(std::uint32_t, const std::uint8_t*)>;

  // Starts the thread for `rows` rows of `rowBytes` bytes; without one (a
  // single core, no thread to be had) threaded() is false and the caller
  // places the rows itself.
  RowPlacer(std::uint32_t rows, std::size_t rowBytes, Place place);
  // Stops the thread where it is.
  ~RowPlacer();
  RowPlacer(const RowPlacer&) = delete;
  RowPlacer& operator=(const RowPlacer&) = delete;

  bool threaded() const { return thread_.joinable(); }
  // The buffer for row y, the next in order, once the thread is done with
  // what it held.
  std::uint8_t* bufferFor(std::uint32_t y);
  // Row y is in its buffer.
  void handOn(std::uint32_t y);
  // Waits until every row handed on is placed.
  void finish();

 private:
  void placeAll();

  static constexpr std::uint32_t kStop = UINT32_MAX;
  const std::uint32_t rows_;
  const std::size_t rowBytes_;
  const std::uint32_t ring_;
  Place place_;
  std::vector<std::uint8_t> buffers_;
  std::atomic<std::uint32_t> handed_{0};  // rows handed on, or kStop
  std::atomic<std::uint32_t> placed_{0};  // rows placed
  HelperThread thread_;
};

}  // namespace vemo
