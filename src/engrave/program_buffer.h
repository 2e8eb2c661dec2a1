// The machine program on its way out: bytes gathered in one large buffer
// and handed on in big blocks.
//
// The buffer keeps track of where its last whole line ends and of how much
// it has handed on, so that a run cut short by the keyboard interrupt can
// leave a file of whole lines, also when the interrupt comes in the middle
// of a write. A block that cannot be handed on makes the buffer fail: what
// follows is dropped, and the writer stops at the next row.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include <sys/uio.h>

namespace vemo {

class ProgramBuffer {
 public:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

  ProgramBuffer();
  virtual ~ProgramBuffer() = default;
  ProgramBuffer(const ProgramBuffer&) = delete;
  ProgramBuffer& operator=(const ProgramBuffer&) = delete;

  // Room for at least `size` more bytes at the returned pointer; commit()
  // the end of what was written there.
  char* reserve(std::size_t size) {
    if (static_cast<std::size_t>(capacityEnd_ - end_) < size) makeRoom(size);
    return end_;
  }
  void commit(char* newEnd) { end_ = newEnd; }

  void append(std::string_view bytes) {
    char* at = reserve(bytes.size());
    if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
    commit(at + bytes.size());
  }

  // Everything appended so far ends with a line feed.
  // The release order keeps the bytes ahead of the count for the interrupt
  // handler, which runs on this same thread.
  void markWholeLines() { wholeLines_.store(static_cast<std::size_t>(end_ - data_), std::memory_order_release); }

  // Hands on everything appended so far.
  void flush();

  // Hands on whole lines held elsewhere, in `count` pieces, after
  // everything appended so far (which ends with a line feed), without
  // copying them.
  void handOnPieces(const iovec* pieces, std::size_t count);

  // Whether a block could not be handed on; nothing more is then.
  bool failed() const { return failed_; }

 protected:
  // Takes a block of whole lines, or the last bytes at the end; false when
  // they cannot be taken.
  virtual bool deliver(const char* bytes, std::size_t size) = 0;
  // Takes pieces that together are whole lines; by default one piece after
  // the other.
  virtual bool deliverPieces(const iovec* pieces, std::size_t count);

  // For the interrupt handler, which runs on this thread: the gathered
  // bytes, where the last whole line among them ends, and how many bytes
  // came before them (handed on already). While a block is being handed on
  // it is still among the gathered bytes.
  const char* data() const { return data_; }
  std::size_t wholeLineBytes() const { return wholeLines_.load(std::memory_order_acquire); }
  std::uint64_t handedOnBytes() const { return handedOn_.load(std::memory_order_acquire); }
  // While pieces held elsewhere are handed on: they, after the bytes handed
  // on, and none gathered here; else `count` is 0.
  const iovec* handedPieces(std::size_t& count) const {
    count = pieceCount_.load(std::memory_order_acquire);
    return pieces_.load(std::memory_order_acquire);
  }

 private:
  void makeRoom(std::size_t size);
  void handOn(const char* bytes, std::size_t size);

  // Left uninitialised: pages are only taken as the program fills them.
  std::unique_ptr<char[]> storage_;
  std::size_t capacity_;
  char* data_;
  char* end_;
  char* capacityEnd_;
  std::atomic<std::size_t> wholeLines_{0};
  std::atomic<std::uint64_t> handedOn_{0};
  std::atomic<const iovec*> pieces_{nullptr};
  std::atomic<std::size_t> pieceCount_{0};
  bool failed_ = false;
};

}  // namespace vemo
