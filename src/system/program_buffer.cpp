/*
 * Gathers bytes between data_ and end_ and passes them to the subclass's deliver() in blocks.
 * makeRoom() passes on only the marked whole lines, flush() everything. After a first refusal
 * deliver() is not called again. handedOn_ grows after each delivery, so deliver() can read its
 * own block's offset.
 */
#include "system/program_buffer.h"

namespace vemo {

ProgramBuffer::ProgramBuffer() : storage_(new char[2 * kBlockSize]), capacity_(2 * kBlockSize) {
  data_ = end_ = storage_.get();
  capacityEnd_ = data_ + capacity_;
}

void ProgramBuffer::handOn(const char* bytes, std::size_t size) {
  if (!failed_ && !deliver(bytes, size)) failed_ = true;
}

void ProgramBuffer::makeRoom(std::size_t size) {
  const std::size_t whole = wholeLines_;
  if (whole > 0) {
    handOn(data_, whole);
    handedOn_ += whole;
    std::size_t tail = static_cast<std::size_t>(end_ - data_) - whole;
    std::memmove(data_, data_ + whole, tail);
    end_ = data_ + tail;
    // Counted from data_, where the unfinished tail now starts.
    wholeLines_ = 0;
  }
  std::size_t used = static_cast<std::size_t>(end_ - data_);
  // A full 2 MiB with no whole line marked, asked for 100 bytes, grows to 3 MiB and 100 bytes.
  if (capacity_ - used < size) {
    capacity_ = used + size + kBlockSize;
    std::unique_ptr<char[]> larger(new char[capacity_]);
    std::memcpy(larger.get(), data_, used);
    storage_ = std::move(larger);
    data_ = storage_.get();
    end_ = data_ + used;
    capacityEnd_ = data_ + capacity_;
  }
}

void ProgramBuffer::flush() {
  const auto size = static_cast<std::size_t>(end_ - data_);
  if (size > 0) handOn(data_, size);
  handedOn_ += size;
  end_ = data_;
  wholeLines_ = 0;
}

bool ProgramBuffer::deliverPieces(const iovec* pieces, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k)
    if (pieces[k].iov_len > 0 && !deliver(static_cast<const char*>(pieces[k].iov_base), pieces[k].iov_len))
      return false;
  return true;
}

void ProgramBuffer::handOnPieces(const iovec* pieces, std::size_t count) {
  // Earlier bytes must go first, or the pieces would overtake them.
  if (end_ != data_) flush();
  if (failed_ || count == 0) return;
  std::uint64_t size = 0;
  for (std::size_t k = 0; k < count; ++k) size += pieces[k].iov_len;
  if (!deliverPieces(pieces, count)) failed_ = true;
  handedOn_ += size;
}

}  // namespace vemo
