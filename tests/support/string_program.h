// A program buffer whose bytes stay in memory, for the tests.
#pragma once

#include <string>

#include "system/program_buffer.h"

namespace vemo::testing {

class StringProgram final : public ProgramBuffer {
 public:
  const std::string& text() {
    flush();
    return text_;
  }

 protected:
  bool deliver(const char* bytes, std::size_t size) override {
    text_.append(bytes, size);
    return true;
  }

 private:
  std::string text_;
};

}  // namespace vemo::testing
