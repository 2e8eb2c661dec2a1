#include "gcode/row_bands.h"

#include <sys/uio.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

#include "gcode/slot_texts.h"
#include "system/memory.h"

namespace vemo {
namespace {

// The first bands are small, until a survey shows how much text the rows
// make; none is larger than this.
constexpr std::int64_t kFirstBandPixels = std::int64_t{1} << 16;
constexpr std::int64_t kBandPixels = std::int64_t{1} << 20;
constexpr std::int64_t kMostBandRows = 4096;
// A picture of fewer bands is made by one thread.
constexpr std::int64_t kFewestBands = 4;
// A picture of few bands has bands small enough that each worker makes this
// many at least: the calling thread hands the first ones on while the
// workers make the rest, rather than waiting for a few large ones.
constexpr std::int64_t kBandsPerWorker = 4;
constexpr std::size_t kBandText = std::size_t{1} << 20;
constexpr std::size_t kTextInFlight = std::size_t{16} << 20;
constexpr unsigned kMostWorkers = 8;

// Bands under way: enough that every worker has one while the calling
// thread hands on another and the next ones are surveyed.
std::size_t slotCount(unsigned workers) { return 2 * workers + 2; }

enum class Step { kFree, kSurveying, kSurveyed, kOrdered, kFormatting, kFormatted };

class BandRun {
 public:
  BandRun(BandWork& work, std::int64_t first, std::int64_t last, const Banding& banding, ProgramBuffer& out)
      : work_(work),
        nextRow_(first),
        last_(last),
        bandRows_(std::max<std::int64_t>(1, banding.bandRows)),
        mostBandRows_(std::max(bandRows_, banding.mostBandRows)),
        bandText_(banding.bandText),
        textInFlight_(banding.textInFlight),
        out_(out),
        slotTexts_(slotCount(banding.workers), 2 * banding.bandText),
        slots_(slotCount(banding.workers)),
        steps_(slots_.size(), Step::kFree) {
    for (std::size_t k = 0; k < slots_.size(); ++k)
      if (char* home = slotTexts_.home(k)) slots_[k].giveHome(home, slotTexts_.room());
  }

  void run(unsigned workers, ThreadCrew* ahead) {
    {
      // The first bands are waiting when the workers start: each takes one
      // as soon as it runs, while the others are still being started.
      std::lock_guard<std::mutex> lock(mutex_);
      startBands(0);
    }
    ThreadCrew own;
    ThreadCrew& crew = ahead ? *ahead : own;
    // As many workers as threads can be had; with none, the calling thread
    // does every task.
    callerWorker_ = workers;
    serving_ = crew.run(workers, [this](unsigned k) { serve(k); });
    try {
      lead();
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!error_) error_ = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    workAvailable_.notify_all();
    crew.join();
    if (error_) std::rethrow_exception(error_);
  }

 private:
  // Under the lock: every band started and let go to formatting, and every
  // task taken, so that none can follow.
  bool allTaken() const { return nextRow_ < last_ && admitted_ == started_ && formats_.empty() && surveys_.empty(); }

  std::size_t slotOf(std::int64_t band) const { return static_cast<std::size_t>(band) % slots_.size(); }

  void serve(unsigned worker) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      workAvailable_.wait(lock, [this] { return stopping_ || !formats_.empty() || !surveys_.empty() || allTaken(); });
      if (stopping_ || allTaken()) return;
      try {
        doNextTask(lock, worker);
      } catch (...) {
        if (!error_) error_ = std::current_exception();
        stopping_ = true;
        stepDone_.notify_all();
        workAvailable_.notify_all();
        return;
      }
    }
  }

  // Takes the next task, does it without the lock, and takes the steps
  // that it lets go on. Formatting first: the bands next to be handed on
  // wait for it.
  void doNextTask(std::unique_lock<std::mutex>& lock, unsigned worker) {
    const bool format = !formats_.empty();
    std::deque<std::size_t>& tasks = format ? formats_ : surveys_;
    const std::size_t slot = tasks.front();
    tasks.pop_front();
    // The workers still waiting end now, while the last bands are handed
    // on, rather than be woken and joined after them.
    if (allTaken()) workAvailable_.notify_all();
    lock.unlock();
    try {
      if (format) {
        slots_[slot].startText(slots_[slot].textBound);
        work_.format(slots_[slot], worker);
      } else {
        work_.survey(slots_[slot], worker);
      }
    } catch (...) {
      lock.lock();
      throw;
    }
    lock.lock();
    steps_[slot] = format ? Step::kFormatted : Step::kSurveyed;
    if (!format) orderSurveyed();
    // The calling thread is woken only for the band it waits for.
    if (slot == awaited_ && steps_[slot] == Step::kFormatted) stepDone_.notify_one();
  }

  void startBand() {
    const std::size_t slot = slotOf(started_++);
    slots_[slot].firstRow = nextRow_;
    slots_[slot].lastRow = std::max(last_, nextRow_ - bandRows_ + 1);
    nextRow_ = slots_[slot].lastRow - 1;
    steps_[slot] = Step::kSurveying;
    surveys_.push_back(slot);
    workAvailable_.notify_one();
  }

  // Under the lock: new bands into the slots free once `handed` bands
  // have been handed on.
  void startBands(std::int64_t handed) {
    while (nextRow_ >= last_ && started_ - handed < static_cast<std::int64_t>(slots_.size())) startBand();
  }

  // The bands that follow are sized by the text of the last one surveyed.
  void fitBandsTo(const RowBand& band) {
    const std::int64_t rows = band.firstRow - band.lastRow + 1;
    const auto bound = static_cast<long double>(std::max<std::size_t>(1, band.textBound));
    const long double fitting = static_cast<long double>(bandText_) / bound * static_cast<long double>(rows);
    bandRows_ = fitting >= static_cast<long double>(mostBandRows_)
                    ? mostBandRows_
                    : std::max<std::int64_t>(1, static_cast<std::int64_t>(fitting));
  }

  // Under the lock, by whichever thread has just surveyed a band: the bands
  // surveyed and not yet ordered, in band order, up to the first that is
  // still being surveyed.
  void orderSurveyed() {
    while (ordered_ < started_ && steps_[slotOf(ordered_)] == Step::kSurveyed) {
      const std::size_t slot = slotOf(ordered_++);
      work_.order(slots_[slot]);
      fitBandsTo(slots_[slot]);
      steps_[slot] = Step::kOrdered;
    }
    admitFormats();
  }

  // Under the lock: the ordered bands, in band order, formatted while the
  // text they may make fits the room in flight; a band larger than all of
  // it goes alone.
  void admitFormats() {
    while (admitted_ < ordered_) {
      const std::size_t slot = slotOf(admitted_);
      const std::size_t bound = slots_[slot].textBound;
      if (inFlight_ > 0 && inFlight_ + bound > textInFlight_) return;
      inFlight_ += bound;
      ++admitted_;
      steps_[slot] = Step::kFormatting;
      formats_.push_back(slot);
      workAvailable_.notify_one();
    }
  }

  // The calling thread: starts bands and hands them on in order; without
  // workers it does every task itself.
  void lead() {
    std::int64_t handed = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    while (handed < started_ || nextRow_ >= last_) {
      startBands(handed);
      const std::size_t next = slotOf(handed);
      if (steps_[next] == Step::kFormatted) {
        const std::int64_t count = formattedAhead(handed);
        lock.unlock();
        handOn(handed, count);
        lock.lock();
        for (const std::int64_t end = handed + count; handed < end; ++handed) {
          steps_[slotOf(handed)] = Step::kFree;
          inFlight_ -= slots_[slotOf(handed)].textBound;
        }
        if (out_.failed()) return;
        admitFormats();
      } else if (serving_ == 0) {
        doNextTask(lock, callerWorker_);
      } else {
        if (error_) return;
        awaited_ = next;
        stepDone_.wait(lock);
        awaited_ = kNone;
      }
    }
  }

  // Under the lock: how many bands from `first` on, all formatted, to hand
  // on together, up to a block of text (one at least). The system takes
  // a few large writes faster than many small ones.
  std::int64_t formattedAhead(std::int64_t first) const {
    std::int64_t count = 0;
    for (std::size_t bytes = 0; first + count < started_ && steps_[slotOf(first + count)] == Step::kFormatted &&
                                (count == 0 || bytes < ProgramBuffer::kBlockSize);
         ++count)
      bytes += slots_[slotOf(first + count)].textSize;
    return count;
  }

  void handOn(std::int64_t first, std::int64_t count) {
    vectors_.clear();
    for (std::int64_t b = first; b < first + count; ++b) {
      const RowBand& band = slots_[slotOf(b)];
      for (std::size_t k = 0; k < band.pieces.size(); k += 2)
        vectors_.push_back({band.text + band.pieces[k], band.pieces[k + 1]});
    }
    out_.handOnPieces(vectors_.data(), vectors_.size());
    // The pages of a text far larger than a band's usual are given back.
    for (std::int64_t b = first; b < first + count; ++b)
      if (RowBand& band = slots_[slotOf(b)]; band.textRoom > 2 * bandText_) band.dropText();
  }

  BandWork& work_;
  std::int64_t nextRow_;  // the first row of the next band
  const std::int64_t last_;
  std::int64_t bandRows_;  // of the next band
  const std::int64_t mostBandRows_;
  const std::size_t bandText_, textInFlight_;
  ProgramBuffer& out_;
  const SlotTexts slotTexts_;
  std::vector<RowBand> slots_;
  std::vector<Step> steps_;
  std::deque<std::size_t> surveys_, formats_;
  std::vector<iovec> vectors_;  // of the bands being handed on
  unsigned callerWorker_ = 0, serving_ = 0;
  std::mutex mutex_;
  std::condition_variable workAvailable_, stepDone_;
  // Bands counted from the first: started, ordered, admitted to formatting.
  std::int64_t started_ = 0, ordered_ = 0, admitted_ = 0;
  std::size_t inFlight_ = 0;  // the text bounds of the bands admitted, not handed on
  static constexpr std::size_t kNone = ~std::size_t{0};
  std::size_t awaited_ = kNone;
  bool stopping_ = false;
  std::exception_ptr error_;
};

}  // namespace

unsigned rowWorkers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores <= 1 ? 0 : std::min(kMostWorkers, cores - 1);
}

Banding bandingFor(std::uint32_t width, std::int64_t rows) {
  Banding banding;
  const std::int64_t columns = std::max<std::int64_t>(1, width);
  banding.bandRows = std::clamp<std::int64_t>(kFirstBandPixels / columns, 1, kMostBandRows);
  banding.mostBandRows = std::clamp<std::int64_t>(kBandPixels / columns, 1, kMostBandRows);
  banding.bandText = kBandText;
  banding.textInFlight = kTextInFlight;
  if (rows >= kFewestBands * banding.mostBandRows) banding.workers = rowWorkers();
  banding.banded = banding.workers > 0;
  if (banding.banded) {
    const std::int64_t bands = kBandsPerWorker * banding.workers;
    banding.mostBandRows = std::max(banding.bandRows, std::min(banding.mostBandRows, (rows + bands - 1) / bands));
  }
  // The bands are worth their memory only while the machine has it to
  // spare: else the rows are made one after the other, as they always were.
  if (banding.banded && availableMemoryBytes() < 2.0L * static_cast<long double>(bandMemory(banding, width)))
    banding = Banding{};
  return banding;
}

std::size_t bandMemory(const Banding& banding, std::uint32_t width) {
  if (!banding.banded) return 0;
  // A band's text, its changes (at most one a pixel) and its rows' records;
  // each thread's row of changes and lit columns.
  const auto rows = static_cast<std::size_t>(std::max(banding.bandRows, banding.mostBandRows));
  const std::size_t records = 4 * (rows * (width + 1)) + 16 * rows;
  return banding.textInFlight + slotCount(banding.workers) * (2 * banding.bandText + records) +
         (banding.workers + 1) * (4 * std::size_t{width} + 64 + width / 4);
}

void makeRowsInBands(BandWork& work, std::int64_t first, std::int64_t last, const Banding& banding,
                     ProgramBuffer& out) {
  if (first < last) return;
  BandRun(work, first, last, banding, out).run(banding.workers, banding.crew);
}

}  // namespace vemo
