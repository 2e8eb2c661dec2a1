// Room on the disk taken for a growing file ahead of its writes.
//
// A file system that finds room for a file page by page as it is written
// takes up to twice as long for a large file as one writing into room the
// file already has (220 MB: 55 to 60 ms against 32 to 38 ms here). Room is
// taken beyond the file's end, so its size stays what was written, in
// steps as large as what the file holds, from 16 MiB on (below, giving
// back what is left costs about what the room saves); what is left over
// is given back before the file is closed. Where the system cannot take
// room ahead (no room left, a file system that does not offer it, a
// pipe), the writes go on as they would have.
#pragma once

#include <cstdint>

namespace vemo {

class RoomAhead {
 public:
  // Before a write of `size` bytes to `fd`, `offset` bytes into the file
  // (all that the file holds so far).
  void before(int fd, std::uint64_t offset, std::uint64_t size);
  // Gives back the room taken past `size`, the file's whole.
  void giveBack(int fd, std::uint64_t size);

  std::uint64_t taken() const { return taken_; }

  static constexpr std::uint64_t kFirstAt = std::uint64_t{16} << 20;
  static constexpr std::uint64_t kLargestStep = std::uint64_t{64} << 20;

 private:
  std::uint64_t taken_ = 0;  // the room reaches this far into the file
  bool tried_ = false, stopped_ = false;
};

}  // namespace vemo
