#include "system/room_ahead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "system/files.h"

namespace vemo {
namespace {

struct FileOnDisk {
  std::uint64_t size = 0, allocated = 0;
};

FileOnDisk onDisk(int fd) {
  struct stat seen;
  EXPECT_EQ(::fstat(fd, &seen), 0);
  return {static_cast<std::uint64_t>(seen.st_size), static_cast<std::uint64_t>(seen.st_blocks) * 512};
}

// A file written a megabyte at a time takes room ahead from a few
// megabytes on, in steps as large as what it holds; its size is always
// what was written, and once the room is given back it takes no more of
// the disk than its bytes.
TEST(RoomAhead, TakenAheadOfLargeFilesAndGivenBack) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  const std::vector<char> block(kMiB, 'x');
  for (const std::uint64_t total : {3 * kMiB, 20 * kMiB}) {
    char path[] = "room_ahead_XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::unlink(path);
    RoomAhead room;
    std::uint64_t mostAllocated = 0;
    for (std::uint64_t written = 0; written < total; written += kMiB) {
      room.before(fd, written, kMiB);
      ASSERT_TRUE(writeAll(fd, block.data(), kMiB));
      const FileOnDisk file = onDisk(fd);
      EXPECT_EQ(file.size, written + kMiB);
      mostAllocated = std::max(mostAllocated, file.allocated);
    }
    if (total < RoomAhead::kFirstAt) {
      EXPECT_EQ(room.taken(), 0u) << "a small file takes no room ahead";
    } else if (room.taken() > 0) {
      // 16 MiB reached: room to 32, past the 20 written.
      EXPECT_EQ(room.taken(), 32 * kMiB);
      EXPECT_GE(mostAllocated, 32 * kMiB - kMiB);
    }
    room.giveBack(fd, total);
    const FileOnDisk file = onDisk(fd);
    EXPECT_EQ(file.size, total);
    EXPECT_LE(file.allocated, total + 64 * 1024) << "the room left over is given back";
    ::close(fd);
  }
}

// Where no room can be taken (a pipe), the writes go on as they would.
TEST(RoomAhead, NoneWhereTheSystemCannot) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  RoomAhead room;
  room.before(ends[1], 0, RoomAhead::kFirstAt + 1);
  EXPECT_EQ(room.taken(), 0u);
  room.before(ends[1], RoomAhead::kFirstAt + 1, 100);
  EXPECT_EQ(room.taken(), 0u);
  room.giveBack(ends[1], RoomAhead::kFirstAt + 101);
  ASSERT_TRUE(writeAll(ends[1], "ok", 2));
  char got[2];
  ASSERT_EQ(::read(ends[0], got, 2), 2);
  EXPECT_EQ(std::string(got, 2), "ok");
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace vemo
