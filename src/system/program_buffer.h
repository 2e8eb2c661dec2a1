// The machine program on its way out: bytes gathered in one large buffer
// and handed on in big blocks of whole lines.
//
// A block that cannot be handed on makes the buffer fail: what follows is
// dropped, and the writer stops at the next row.
#pragma once

#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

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
  void markWholeLines() { wholeLines_ = static_cast<std::size_t>(end_ - data_); }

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

  // How many bytes were handed on before the block or pieces now handed on.
  std::uint64_t handedOnBytes() const { return handedOn_; }

 private:
  void makeRoom(std::size_t size);
  void handOn(const char* bytes, std::size_t size);

  // Left uninitialised: pages are only taken as the program fills them.
  std::unique_ptr<char[]> storage_;
  std::size_t capacity_;
  char* data_;
  char* end_;
  char* capacityEnd_;
  std::size_t wholeLines_ = 0;
  std::uint64_t handedOn_ = 0;
  bool failed_ = false;
};

}  // namespace vemo
