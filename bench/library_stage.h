// The library pipeline, the reference of every conversion: the image
// library's calls exactly as the converter made them before it read PNG
// itself, and still makes them for other formats (format from the
// contents, else the name; load; row reversal; threshold at 127), then
// writing a file as large as the machine program, in blocks of the
// converter's size.
#pragma once

#include <cstdint>

namespace vemo::bench {

// The process exit statuses of the library child.
enum LibraryStatus {
  kLibraryDone = 0,
  kLibraryLoadFailed = 3,       // the library's load gave no picture (it takes the whole picture in memory)
  kLibraryThresholdFailed = 4,  // the threshold gave no one-bit copy
  kLibraryWriteFailed = 5,
};

int runLibrary(const char* imagePath, const char* outputPath, std::uint64_t bytes);

}  // namespace vemo::bench
