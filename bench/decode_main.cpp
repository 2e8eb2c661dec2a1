// The decode limit in a program of its own, which links libpng and nothing
// of the image library: loading that library would be timed with the
// decode. Run by the benchmark as: vemo_decode_limit IMAGE OUTPUT BYTES.
#include <cstdio>
#include <exception>
#include <string>

#include "decode_stage.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vemo_decode_limit IMAGE OUTPUT BYTES\n");
    return 2;
  }
  try {
    return vemo::bench::runDecode(argv[1], argv[2], std::stoull(argv[3]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vemo_decode_limit: %s\n", e.what());
    return 2;
  }
}
