// The converter's environment as on a file system without files that have
// no name, where it builds its program under a hidden temporary name.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace vemo::testing {

inline std::vector<std::string> withoutUnnamedFiles() {
  // A sanitized converter must let the shim come before its runtime.
  const char* asan = std::getenv("ASAN_OPTIONS");
  return {std::string("LD_PRELOAD=") + VEMO_NO_UNNAMED_FILES,
          std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "verify_asan_link_order=0"};
}

}  // namespace vemo::testing
