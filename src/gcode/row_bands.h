// The rows of the program made in bands on worker threads and handed to the
// program in order, byte for byte as one thread would make them.
//
// A band is a stretch of scanned rows. Each band goes through three steps:
// `survey` on any worker (what its rows hold, independent of the other
// bands, and how many bytes its text can take at most), `order` one band
// after the other, in band order, on whichever thread finished the survey
// that let it go on (what depends on the bands before it, such as which
// rows go right to left), and `format` (its text, whole lines) on any
// worker. The calling thread hands each band's text to the program in band
// order, without copying it. Bands are sized to the text their rows make,
// and formatted while the text in flight stays bounded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "system/program_buffer.h"
#include "system/thread_crew.h"

namespace vemo {

struct RowBand {
  std::int64_t firstRow = 0, lastRow = 0;  // scanned from first down to last
  // What the survey found, for the steps after it: the work's own records
  // and, for each row, where its record starts.
  std::vector<std::uint32_t> found;
  std::vector<std::uint32_t> rowRecord;
  std::vector<std::uint8_t> rowFlags;  // set by `order`
  std::size_t textBound = 0;           // set by `survey`

  // The band's text: bytes of its own, and pieces of them in order, where
  // a piece may repeat bytes that an earlier piece holds (a row of the same
  // runs as one before it), so that they are neither copied nor held twice.
  // Its pages are taken only as the text fills them.
  char* text = nullptr;
  std::size_t textRoom = 0, textSize = 0;
  std::vector<std::size_t> pieces;  // offset and size of each

  // Room for the band's usual text that the band keeps, `room` bytes at
  // `home`; a larger text takes memory of its own.
  void giveHome(char* home, std::size_t room) {
    home_ = home;
    homeRoom_ = room;
    dropText();
  }
  // A new text, with room for `size` bytes of its own.
  void startText(std::size_t size) {
    if (textRoom < size) {
      own_.reset();
      if (size <= homeRoom_) {
        text = home_;
        textRoom = homeRoom_;
      } else {
        own_.reset(new char[size]);
        text = own_.get();
        textRoom = size;
      }
    }
    textSize = 0;
    pieces.clear();
  }
  // Gives back the memory of a text larger than the home.
  void dropText() {
    own_.reset();
    text = home_;
    textRoom = homeRoom_;
  }
  char* end() { return text + textSize; }
  std::size_t offset(const char* at) const { return static_cast<std::size_t>(at - text); }
  // The bytes from end() to `at` follow, as written there.
  void wrote(const char* at) {
    piece(textSize, offset(at) - textSize);
    textSize = offset(at);
  }
  // The `size` bytes at `from`, written before, follow once more.
  void repeat(std::size_t from, std::size_t size) { piece(from, size); }

 private:
  std::unique_ptr<char[]> own_;
  char* home_ = nullptr;
  std::size_t homeRoom_ = 0;

  void piece(std::size_t from, std::size_t size) {
    if (size == 0) return;
    if (!pieces.empty() && pieces[pieces.size() - 2] + pieces.back() == from)
      pieces.back() += size;
    else
      pieces.insert(pieces.end(), {from, size});
  }
};

class BandWork {
 public:
  virtual ~BandWork() = default;
  // On a worker; `worker` numbers the worker (the calling thread has the
  // highest number), for state of its own.
  virtual void survey(RowBand& band, unsigned worker) = 0;
  // In band order, never two at once.
  virtual void order(RowBand& band) = 0;
  // The band's text and its pieces, from band.end() on, with room for
  // band.textBound bytes of its own.
  virtual void format(RowBand& band, unsigned worker) = 0;
};

struct Banding {
  bool banded = false;   // false: the rows one after the other
  unsigned workers = 0;  // none: the calling thread does every step
  // The rows of the first bands, and of any band: between the two, bands
  // are sized to make some `bandText` bytes of text at most.
  std::int64_t bandRows = 1, mostBandRows = 1;
  std::size_t bandText = 0;
  // Bands are formatted while the text they may make together stays below
  // this; one that may make more is formatted alone.
  std::size_t textInFlight = 0;
  // The workers' threads, where they were started ahead (the crew takes
  // the next band run); else each run starts its own.
  ThreadCrew* crew = nullptr;
};

// How many worker threads to make the rows with: none on a machine of one
// core, else one less than the cores, at most eight.
unsigned rowWorkers();

// How the rows of a picture are banded: bands of up to a million pixels,
// and no larger than gives each worker four of them; a picture of few
// bands is made by one thread, the threads would not pay, and so is one on
// a machine short of memory.
Banding bandingFor(std::uint32_t width, std::int64_t rows);

// The most memory the bands in flight take with `banding`, for a picture of
// `width` columns.
std::size_t bandMemory(const Banding& banding, std::uint32_t width);

// The rows from `first` down to `last`, in bands, made by `work` and handed
// to `out` in order; stops after a band once `out` has failed. An exception
// on a worker (memory running out) comes out here, after the workers end.
// Worker threads take no signals: they reach the calling thread. Where
// fewer threads can be started, fewer work; with none, the calling thread
// makes every band.
void makeRowsInBands(BandWork& work, std::int64_t first, std::int64_t last, const Banding& banding, ProgramBuffer& out);

}  // namespace vemo
