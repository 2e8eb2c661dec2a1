// A PNG file's image data checked as libpng and zlib check it, apart from
// its decoding: the consecutive IDAT chunks from the first one on, each
// one's length within libpng's bound and its checksum right, and the zlib
// stream of their data sound by zlib's rules (ZlibStreamCheck), ending
// with the data of the last chunk that holds any. Read on a thread of its own with reads of its own from the file,
// while the image data is decoded; where no thread can be had, it is
// checked when the verdict is asked for.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "system/helper_thread.h"

namespace vemo {

struct IdatRun {
  bool sound = false;
  std::uint64_t end = 0;   // when sound: the file offset just after the last chunk holding data
  std::uint64_t made = 0;  // when sound: the bytes the stream inflates to
};

class IdatRunCheck {
 public:
  // The run of the file open as `fd` whose first chunk starts at `offset`;
  // chunks longer than `longestChunk` are not sound.
  IdatRunCheck(int fd, std::uint64_t offset, std::uint64_t longestChunk);
  // Stops the check where it is.
  ~IdatRunCheck();
  IdatRunCheck(const IdatRunCheck&) = delete;
  IdatRunCheck& operator=(const IdatRunCheck&) = delete;

  // Waits for the verdict.
  IdatRun verdict();

 private:
  void check();

  const int fd_;
  const std::uint64_t offset_, longestChunk_;
  std::atomic<bool> stop_{false};
  std::optional<IdatRun> run_;
  HelperThread thread_;
};

}  // namespace vemo
