// Progress of a long read on the console: nothing for a read that is over
// within a second, then a line a second with the share read so far, and a
// last line at 100%.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace vemo::inspect {

class ReadProgress {
 public:
  using Clock = std::function<double()>;  // seconds from any fixed moment

  ReadProgress(std::string name, std::uint64_t totalBytes, std::FILE* out, Clock clock = steadySeconds);
  void update(std::uint64_t bytesRead);
  void finish();

  static double steadySeconds();

 private:
  void print(std::uint64_t bytesRead);

  std::string name_;
  std::uint64_t total_;
  std::FILE* out_;
  Clock clock_;
  double start_, lastPrint_ = 0;
  bool printed_ = false;
};

}  // namespace vemo::inspect
