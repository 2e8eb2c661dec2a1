// Reading a machine program file in large blocks, line by line, with an
// eye on the time it takes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "inspect/program_reader.h"

namespace vemo::inspect {

// Why a program could not be read at all (not: why it is malformed).
class UnreadableProgram : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An open program file, read-only; throws UnreadableProgram when it cannot
// be opened or is not a regular file.
class ProgramFile {
 public:
  explicit ProgramFile(const std::string& path);
  ~ProgramFile();
  ProgramFile(const ProgramFile&) = delete;
  ProgramFile& operator=(const ProgramFile&) = delete;

  std::uint64_t size() const { return size_; }

  // Feeds every line to `reader`; `progress` is called with the bytes read
  // so far after every block. Throws UnreadableProgram on a read error and
  // MalformedProgram from the reader.
  ProgramText read(ProgramReader& reader, const std::function<void(std::uint64_t)>& progress);

 private:
  std::string path_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace vemo::inspect
