#include "system/zeros_ahead.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "system/files.h"

namespace vemo {
namespace {

constexpr std::uint64_t kStep = std::uint64_t{64} << 10;

struct ScratchFile {
  ScratchFile() {
    char path[] = "zeros_ahead_XXXXXX";
    fd = ::mkstemp(path);
    ::unlink(path);
  }
  ~ScratchFile() { ::close(fd); }
  std::uint64_t size() const {
    struct stat seen;
    EXPECT_EQ(::fstat(fd, &seen), 0);
    return static_cast<std::uint64_t>(seen.st_size);
  }
  bool allZeros() const {
    std::vector<char> bytes(size(), 'x');
    return readAll(fd, bytes.data(), bytes.size(), 0) &&
           std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
  }
  int fd = -1;
};

bool waitFor(const ZerosAhead& zeros, std::uint64_t reached) {
  for (int k = 0; k < 5000 && zeros.reached() < reached; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return zeros.reached() == reached;
}

// The zeros follow the reach as it grows, in whole steps only, and nothing
// is written once they are stopped, however far the reach then goes.
TEST(ZerosAhead, FollowTheReachInWholeStepsUntilStopped) {
  ScratchFile file;
  ASSERT_GE(file.fd, 0);
  std::atomic<std::uint64_t> reach{0};
  ZerosAhead zeros(file.fd, [&reach] { return reach.load(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(file.size(), 0u) << "no reach, no zeros";

  reach = 3 * ZerosAhead::kBytesPerWrite + kStep + 100;  // the last 100 bytes are no step
  ASSERT_TRUE(waitFor(zeros, 3 * ZerosAhead::kBytesPerWrite + kStep));
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(file.size(), 3 * ZerosAhead::kBytesPerWrite + kStep);

  reach = 5 * ZerosAhead::kBytesPerWrite;
  ASSERT_TRUE(waitFor(zeros, 5 * ZerosAhead::kBytesPerWrite));
  zeros.stop();
  reach = 50 * ZerosAhead::kBytesPerWrite;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(file.size(), 5 * ZerosAhead::kBytesPerWrite);
  EXPECT_EQ(zeros.reached(), file.size());
  EXPECT_TRUE(file.allZeros());
}

// What the file already holds past the zeros' start is written over, and
// the descriptor the zeros were started with may go: they go on into the
// same file.
TEST(ZerosAhead, WriteIntoTheFileWhateverBecomesOfTheDescriptor) {
  ScratchFile file;
  ASSERT_GE(file.fd, 0);
  const int own = ::dup(file.fd);
  ASSERT_TRUE(writeAll(file.fd, "text", 4));
  ZerosAhead zeros(own, [] { return 2 * kStep; });
  ::close(own);
  ASSERT_TRUE(waitFor(zeros, 2 * kStep));
  zeros.stop();
  EXPECT_EQ(file.size(), 2 * kStep);
  EXPECT_TRUE(file.allZeros());
}

// A file-size limit ends the zeros where it lies, without a signal that
// would end the process (the converter ignores it, as here).
TEST(ZerosAhead, EndAtAFileSizeLimit) {
  ScratchFile file;
  ASSERT_GE(file.fd, 0);
  rlimit before;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto handler = std::signal(SIGXFSZ, SIG_IGN);
  const rlim_t limit = 3 * kStep + 1000;
  rlimit lowered{limit, before.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
  {
    ZerosAhead zeros(file.fd, [] { return 100 * kStep; });
    ASSERT_TRUE(waitFor(zeros, limit));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(zeros.reached(), limit);
  }
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, handler);
  EXPECT_EQ(file.size(), limit);
}

}  // namespace
}  // namespace vemo
