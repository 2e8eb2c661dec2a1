#include "gcode/row_bands.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace vemo {
namespace {

// Each row is a line of its own number; the bands must come in order and
// without a gap.
class NumberedRows final : public BandWork {
 public:
  explicit NumberedRows(std::int64_t first) : nextFirst_(first) {}

  void survey(RowBand& band, unsigned) override {
    band.textBound = static_cast<std::size_t>(band.firstRow - band.lastRow + 1) * 32;
  }
  void order(RowBand& band) override {
    if (band.firstRow != nextFirst_) ++gaps;
    nextFirst_ = band.lastRow - 1;
  }
  void format(RowBand& band, unsigned) override {
    char* at = band.end();
    for (std::int64_t row = band.firstRow; row >= band.lastRow; --row)
      at += std::snprintf(at, 32, "row %lld\n", static_cast<long long>(row));
    band.wrote(at);
  }

  int gaps = 0;

 private:
  std::int64_t nextFirst_;
};

class Collected : public ProgramBuffer {
 public:
  std::string bytes;
  int blocks = 0;

 protected:
  bool deliver(const char* data, std::size_t size) override {
    bytes.append(data, size);
    ++blocks;
    return true;
  }
};

std::string numberedLines(std::int64_t first, std::int64_t last) {
  std::string lines;
  for (std::int64_t row = first; row >= last; --row) lines += "row " + std::to_string(row) + "\n";
  return lines;
}

struct BandCase {
  const char* name;
  std::int64_t first, last;
  Banding banding;
};

// Whatever the bands and the workers, and however many threads were
// started ahead for them, the rows come out as one thread would write
// them: every row once, in order, run after run (a job's passes).
TEST(RowBands, RowsComeOutInOrderWhateverTheBanding) {
  const BandCase cases[] = {
      {"one row, no workers", 0, 0, {true, 0, 1, 1, 1 << 20, 1 << 20}},
      {"no workers", 99, 0, {true, 0, 7, 7, 1 << 20, 1 << 20}},
      {"one worker, bands sized to their text", 999, 0, {true, 1, 3, 50, 400, 1 << 20}},
      {"four workers, little text in flight", 4999, 0, {true, 4, 1, 200, 1000, 2000}},
      {"eight workers", 19999, 0, {true, 8, 16, 512, 4096, 1 << 16}},
      {"eight workers, one band larger than all in flight", 3000, 1, {true, 8, 2000, 2000, 1 << 20, 100}},
      {"rows ending above the first", 500, 450, {true, 8, 1, 3, 64, 256}},
      {"first bands larger than a slot's usual text", 2999, 0, {true, 4, 500, 500, 64, 1 << 20}},
      {"fewer rows than workers", 2, 0, {true, 8, 1, 1, 16, 1 << 20}},
  };
  enum class Ahead { kNoCrew, kNone, kOne, kAsMany, kMore };
  for (const BandCase& c : cases)
    for (const Ahead ahead : {Ahead::kNoCrew, Ahead::kNone, Ahead::kOne, Ahead::kAsMany, Ahead::kMore}) {
      ThreadCrew crew;
      Banding banding = c.banding;
      if (ahead != Ahead::kNoCrew) banding.crew = &crew;
      if (ahead == Ahead::kOne) crew.startAhead(1);
      if (ahead == Ahead::kAsMany) crew.startAhead(banding.workers);
      if (ahead == Ahead::kMore) crew.startAhead(banding.workers + 3);
      for (int run = 1; run <= 2; ++run) {
        NumberedRows work(c.first);
        Collected out;
        makeRowsInBands(work, c.first, c.last, banding, out);
        const std::string label = std::string(c.name) + ", started ahead " + std::to_string(static_cast<int>(ahead)) +
                                  ", run " + std::to_string(run);
        EXPECT_EQ(out.bytes, numberedLines(c.first, c.last)) << label;
        EXPECT_EQ(work.gaps, 0) << label;
        EXPECT_FALSE(out.failed()) << label;
      }
    }
}

TEST(RowBands, NoRowsNoText) {
  NumberedRows work(0);
  Collected out;
  makeRowsInBands(work, 0, 1, {true, 4, 1, 1, 16, 16}, out);
  EXPECT_EQ(out.bytes, "");
  EXPECT_EQ(out.blocks, 0);
}

std::size_t threadsOfThisProcess() {
  std::size_t threads = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks)) threads += entry->d_name[0] != '.';
    closedir(tasks);
  }
  return threads;
}

// Hands on the rows, and at the last band notes whether the workers
// ended once nothing was left for them, rather than waiting to be told.
class WatchingTheWorkers final : public Collected {
 public:
  WatchingTheWorkers(std::size_t threadsBefore, std::string lastLine)
      : threadsBefore_(threadsBefore), lastLine_(std::move(lastLine)) {}
  bool workersEndedBeforeTheLastBand = false;

 protected:
  bool deliverPieces(const iovec* pieces, std::size_t count) override {
    const bool ok = ProgramBuffer::deliverPieces(pieces, count);
    if (bytes.size() >= lastLine_.size() &&
        bytes.compare(bytes.size() - lastLine_.size(), lastLine_.size(), lastLine_) == 0) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (threadsOfThisProcess() > threadsBefore_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      workersEndedBeforeTheLastBand = threadsOfThisProcess() <= threadsBefore_;
    }
    return ok;
  }

 private:
  const std::size_t threadsBefore_;
  const std::string lastLine_;
};

// Once every band is taken, the workers end on their own while the last
// bands are handed on: the run does not wait for them at its end.
TEST(RowBands, WorkersEndOnceEveryBandIsTaken) {
  if (threadsOfThisProcess() == 0) GTEST_SKIP() << "no /proc/self/task";
  NumberedRows work(4999);
  WatchingTheWorkers out(threadsOfThisProcess(), "row 0\n");
  makeRowsInBands(work, 4999, 0, {true, 4, 8, 64, 1024, 1 << 20}, out);
  EXPECT_EQ(out.bytes, numberedLines(4999, 0));
  EXPECT_TRUE(out.workersEndedBeforeTheLastBand);
}

}  // namespace
}  // namespace vemo
