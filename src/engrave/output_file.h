// The machine-program file.
//
// Created only once the program is about to be written; a file that is
// not finished without error is removed, since an incomplete program never
// switches the laser off.
#pragma once

#include <string>

#include "engrave/program_buffer.h"

namespace vemo {

class OutputFile final : public ProgramBuffer {
 public:
  OutputFile() = default;
  // Removes a file that was created and not finished.
  ~OutputFile() override;

  // Creates the file, or empties it if it exists; false when it cannot.
  bool create(const std::string& path);

  // Writes what is left and closes the file; false when a write or the
  // close failed, and the incomplete file is then removed.
  bool finish();

  // For the keyboard interrupt, from its signal handler: writes the whole
  // lines gathered so far into the open program and closes it, so that the
  // file holds the lines written up to the interrupt. Async-signal-safe.
  static void keepWholeLinesOnInterrupt();

 protected:
  bool deliver(const char* bytes, std::size_t size) override;

 private:
  void abandon();

  std::string path_;
  int fd_ = -1;
};

}  // namespace vemo
