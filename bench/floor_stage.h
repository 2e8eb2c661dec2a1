// The floor of a conversion: what no converter of the picture can avoid.
// It makes the image library's calls exactly as the converter makes them
// (format from the contents, else the name; load; row reversal; threshold
// at 127) and writes a file as large as the machine program, in blocks of
// the converter's size.
#pragma once

#include <cstdint>

namespace vemo::bench {

// Returns the process exit status: 0 on success.
int runFloor(const char* imagePath, const char* outputPath, std::uint64_t bytes);

}  // namespace vemo::bench
