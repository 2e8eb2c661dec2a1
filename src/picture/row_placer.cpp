#include "picture/row_placer.h"

#include <algorithm>
#include <thread>

#include "system/helper_thread.h"

namespace vemo {
namespace {

// Rows are handed on and placed a batch at a time: waking the other thread
// for every row would cost the decoder more than placing the row itself.
constexpr std::uint32_t kBatchRows = 32;

// Some megabytes of rows, at least a few.
std::uint32_t ringRows(std::size_t rowBytes) {
  const std::size_t rows = (std::size_t{4} << 20) / std::max<std::size_t>(rowBytes, 1);
  return static_cast<std::uint32_t>(std::clamp<std::size_t>(rows, 4, 1024));
}

}  // namespace

RowPlacer::RowPlacer(std::uint32_t rows, std::size_t rowBytes, Place place)
    : rows_(rows), rowBytes_(rowBytes), ring_(ringRows(rowBytes)), place_(std::move(place)) {
  if (std::thread::hardware_concurrency() <= 1) return;
  try {
    buffers_.resize(ring_ * rowBytes_);
    thread_ = HelperThread([this] { placeAll(); }, HelperThread::Start::kElsewhere);
  } catch (...) {
    // No memory for the ring, or no thread: the caller places the rows itself.
  }
}

RowPlacer::~RowPlacer() {
  if (!thread_.joinable()) return;
  handed_.store(kStop, std::memory_order_release);
  handed_.notify_all();
  thread_.join();
}

std::uint8_t* RowPlacer::bufferFor(std::uint32_t y) {
  // The buffer last held row y - ring_, which must be placed: the thread is
  // woken for the rows of a batch not yet full before the wait.
  if (placed_.load(std::memory_order_acquire) + ring_ <= y) handed_.notify_one();
  for (std::uint32_t placed; (placed = placed_.load(std::memory_order_acquire)) + ring_ <= y;)
    placed_.wait(placed, std::memory_order_acquire);
  return buffers_.data() + std::size_t{y % ring_} * rowBytes_;
}

void RowPlacer::handOn(std::uint32_t y) {
  handed_.store(y + 1, std::memory_order_release);
  if ((y + 1) % kBatchRows == 0 || y + 1 == rows_) handed_.notify_one();
}

void RowPlacer::finish() {
  const std::uint32_t handed = handed_.load(std::memory_order_relaxed);
  handed_.notify_one();
  for (std::uint32_t placed; (placed = placed_.load(std::memory_order_acquire)) < handed;)
    placed_.wait(placed, std::memory_order_acquire);
}

void RowPlacer::placeAll() {
  for (std::uint32_t y = 0; y < rows_;) {
    std::uint32_t handed;
    while ((handed = handed_.load(std::memory_order_acquire)) <= y) handed_.wait(handed, std::memory_order_acquire);
    if (handed == kStop) return;
    for (; y < handed; ++y) {
      place_(y, buffers_.data() + std::size_t{y % ring_} * rowBytes_);
      placed_.store(y + 1, std::memory_order_release);
      if ((y + 1) % kBatchRows == 0 || y + 1 == handed) placed_.notify_one();
    }
  }
}

}  // namespace vemo
