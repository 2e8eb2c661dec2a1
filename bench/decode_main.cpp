// The decode limits in a program of their own, which links libpng and
// nothing of the image library: loading that library would be timed with
// the decode. Run by the benchmark as:
//   vemo_decode_limit zlib|isal IMAGE OUTPUT BYTES
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "decode_stage.h"

int main(int argc, char** argv) {
  const bool zlib = argc == 5 && std::strcmp(argv[1], "zlib") == 0;
  const bool isal = argc == 5 && std::strcmp(argv[1], "isal") == 0;
  if (!zlib && !isal) {
    std::fprintf(stderr, "usage: vemo_decode_limit zlib|isal IMAGE OUTPUT BYTES\n");
    return 2;
  }
  try {
    return vemo::bench::runDecode(zlib ? vemo::bench::Inflater::kZlib : vemo::bench::Inflater::kIsal, argv[2], argv[3],
                                  std::stoull(argv[4]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vemo_decode_limit: %s\n", e.what());
    return 2;
  }
}
