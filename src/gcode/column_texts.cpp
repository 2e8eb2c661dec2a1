/*
 * Lays out one fixed-size record per column with its values, start text and end text, so that a
 * scan loop finds a text by multiplication and copies it in whole pieces. The constructor takes
 * two passes, because the slot sizes depend on the longest texts of the table. ColumnTextsOnThread
 * builds the same table on a helper: its constructor starts make(), and take() joins the thread
 * before it reads table_ or error_.
 */
#include "gcode/column_texts.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "gcode/coordinate_text.h"
#include "system/helper_thread.h"

namespace vemo {
namespace {

struct Texts {
  char start[1 + kMaxNumberText], end[1 + kMaxNumberText];
  static std::uint16_t set(char* text, float value) {
    char* end = text;
    *end++ = 'X';
    end = coordinateTextTo(end, value);
    return static_cast<std::uint16_t>(end - text);
  }
};

}  // namespace

ColumnTexts::ColumnTexts(std::uint32_t width, const ScanGeometry& geometry, std::string_view startSuffix,
                         std::string_view endSuffix) {
  // The texts first, to learn the longest of each kind.
  std::vector<Texts> texts(width);
  std::vector<Values> values(width);
  std::size_t longestStart = 0, longestEnd = 0;
  for (std::uint32_t x = 0; x < width; ++x) {
    const float start = geometry.runStartMm(x);
    values[x] = {geometry.shortRunBoundMm(start), geometry.runEndMm(x), 0, 0};
    values[x].startLength = Texts::set(texts[x].start, start);
    values[x].endLength = Texts::set(texts[x].end, values[x].endValue);
    longestStart = std::max<std::size_t>(longestStart, values[x].startLength);
    longestEnd = std::max<std::size_t>(longestEnd, values[x].endLength);
  }
  startSlot_ = roundUpToPiece(longestStart + startSuffix.size());
  endSlot_ = roundUpToPiece(longestEnd + endSuffix.size());
  // The texts start at kPiece (16), not at sizeof(Values) (12); rounding up to 64 covers the
  // difference, since both slots are multiples of 16. Slots of 16 and 32 give (12 + 48 + 63) / 64
  // * 64 = 64, exactly 16 + 48.
  stride_ = (sizeof(Values) + startSlot_ + endSlot_ + 63) / 64 * 64;
  // The 64 spare bytes let base_ move up by at most 63 to a multiple of 64.
  bytes_.resize(width * stride_ + 64);
  base_ = bytes_.data() + (64 - reinterpret_cast<std::uintptr_t>(bytes_.data()) % 64) % 64;
  for (std::uint32_t x = 0; x < width; ++x) {
    char* record = base_ + x * stride_;
    Values& v = values[x];
    char* start = std::copy_n(texts[x].start, v.startLength, record + kPiece);
    std::copy(startSuffix.begin(), startSuffix.end(), start);
    char* end = std::copy_n(texts[x].end, v.endLength, record + kPiece + startSlot_);
    std::copy(endSuffix.begin(), endSuffix.end(), end);
    v.startLength = static_cast<std::uint16_t>(v.startLength + startSuffix.size());
    v.endLength = static_cast<std::uint16_t>(v.endLength + endSuffix.size());
    std::memcpy(record, &v, sizeof v);
  }
}

ColumnTextsOnThread::ColumnTextsOnThread(std::uint32_t width, const ScanGeometry& geometry, std::string startSuffix,
                                         std::string endSuffix)
    : width_(width), geometry_(geometry), startSuffix_(std::move(startSuffix)), endSuffix_(std::move(endSuffix)) {
  // hardware_concurrency() may also return 0, for an unknown count; either way take() does the
  // work.
  if (std::thread::hardware_concurrency() <= 1) return;
  try {
    thread_ = HelperThread([this] { make(); }, HelperThread::Start::kElsewhere);
  } catch (...) {
    // No thread (or no memory for one): take() makes the table.
  }
}

ColumnTextsOnThread::~ColumnTextsOnThread() {
  // make() uses the members, so the thread must end before they go, even if take() was never
  // called.
  if (thread_.joinable()) thread_.join();
}

void ColumnTextsOnThread::make() {
  try {
    table_.emplace(width_, geometry_, startSuffix_, endSuffix_);
  } catch (...) {
    error_ = std::current_exception();
  }
}

ColumnTexts ColumnTextsOnThread::take() {
  if (thread_.joinable())
    thread_.join();
  else
    make();
  if (error_) std::rethrow_exception(error_);
  // Moving the vector keeps its buffer, so base_ still points into it.
  return std::move(*table_);
}

}  // namespace vemo
