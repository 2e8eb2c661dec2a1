#include "system/room_ahead.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace vemo {

void RoomAhead::before(int fd, std::uint64_t offset, std::uint64_t size) {
  const std::uint64_t end = offset + size;
  if (stopped_ || end <= taken_ || end < kFirstAt) return;
  const std::uint64_t from = std::max(taken_, offset);
  const std::uint64_t until = end + std::min(end, kLargestStep);
  tried_ = true;
  // Past the end only: the file's size stays what was written, and no
  // file-size limit is crossed by the room alone.
  if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from), static_cast<off_t>(until - from)) != 0) {
    stopped_ = true;
    return;
  }
  taken_ = until;
}

void RoomAhead::giveBack(int fd, std::uint64_t size) {
  // Room that was taken in part before a failure is given back too. The
  // file is whole either way: a failure here leaves only unused room.
  if (tried_ && ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
    // Only the room stays taken, until the file is written again.
  }
  tried_ = false;
}

}  // namespace vemo
