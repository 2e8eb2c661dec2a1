/*
 * Walks a PNG's consecutive IDAT chunks with positioned reads, checking each chunk's CRC and
 * feeding its data to a zlib check, on a helper thread that the constructor tries to start. The
 * result passes through run_, which verdict() touches only after joining the thread, so it needs
 * no lock. The destructor uses stop_ to cut the walk short before it joins.
 */
#include "picture/idat_run_check.h"

#include <isa-l/crc.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "picture/zlib_stream_check.h"

namespace vemo {
namespace {

constexpr std::size_t kReadBytes = std::size_t{256} << 10;

std::uint32_t bigEndian32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// All `size` bytes at `offset`, or false.
bool readAt(int fd, std::uint8_t* data, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    // pread leaves the descriptor's own position alone, so the walk does not disturb other reads
    // through the same fd.
    const ssize_t got = ::pread(fd, data, size, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got, size -= static_cast<std::size_t>(got), offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

// The consecutive IDAT chunks from `offset` on: the stream must end with
// the data of the last chunk that holds any (empty ones may follow).
IdatRun checkRun(int fd, std::uint64_t offset, std::uint64_t longestChunk, const std::atomic<bool>& stop) {
  std::vector<std::uint8_t> buffer(kReadBytes);
  ZlibStreamCheck stream;
  std::uint64_t lastDataEnd = 0;
  for (std::uint8_t head[8]; readAt(fd, head, 8, offset);) {
    const std::uint32_t length = bigEndian32(head);
    if (bigEndian32(head + 4) != 0x49444154u) break;  // not "IDAT": the run ends
    if (length > longestChunk) return {};
    // A PNG checksum covers the chunk's type and data but not its length, so it starts from the
    // four type bytes.
    std::uint32_t crc = crc32_gzip_refl(0, head + 4, 4);
    offset += 8;
    for (std::uint32_t left = length; left > 0;) {
      const std::size_t piece = std::min<std::size_t>(left, kReadBytes);
      // The flag is polled before each piece, so a stop is noticed within 256 KiB of reading.
      if (stop.load(std::memory_order_relaxed) || !readAt(fd, buffer.data(), piece, offset)) return {};
      crc = crc32_gzip_refl(crc, buffer.data(), piece);
      stream.take(buffer.data(), piece);
      offset += piece, left -= static_cast<std::uint32_t>(piece);
    }
    std::uint8_t stored[4];
    if (!readAt(fd, stored, 4, offset) || bigEndian32(stored) != crc) return {};
    offset += 4;
    // Past the checksum: a chunk at 33 with 10 data bytes ends at 33 + 8 + 10 + 4 = 55.
    if (length > 0) lastDataEnd = offset;
    if (stream.verdict() == ZlibStreamCheck::Verdict::kBroken) return {};
  }
  if (stream.finish() != ZlibStreamCheck::Verdict::kSound) return {};
  return {true, lastDataEnd, stream.made()};
}

}  // namespace

IdatRunCheck::IdatRunCheck(int fd, std::uint64_t offset, std::uint64_t longestChunk)
    : fd_(fd), offset_(offset), longestChunk_(longestChunk) {
  try {
    thread_ = HelperThread([this] { check(); }, HelperThread::Start::kElsewhere);
  } catch (const std::system_error&) {
    // Checked when the verdict is asked for.
  }
}

IdatRunCheck::~IdatRunCheck() {
  stop_.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
}

void IdatRunCheck::check() { run_ = checkRun(fd_, offset_, longestChunk_, stop_); }

IdatRun IdatRunCheck::verdict() {
  if (thread_.joinable()) thread_.join();
  // Still empty after the join only when no thread ran; a later call finds the result kept.
  if (!run_) check();
  return *run_;
}

}  // namespace vemo
