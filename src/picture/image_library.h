// The image library, opened on its first use rather than when the program
// starts: it and the two dozen libraries behind it take about 4 ms to load,
// as long as a small board takes to convert, and the PNG and BMP readers
// need none of it.
#pragma once

#include <FreeImage.h>

#include <string>
#include <vector>

namespace vemo {

// The library's calls the programs make, each under its name without the
// "FreeImage_" in front.
#define VEMO_IMAGE_LIBRARY_CALLS(X) \
  X(Allocate)                       \
  X(ConvertTo24Bits)                \
  X(ConvertTo32Bits)                \
  X(ConvertTo8Bits)                 \
  X(ConvertToFloat)                 \
  X(ConvertToStandardType)          \
  X(FIFSupportsNoPixels)            \
  X(FlipVertical)                   \
  X(GetBPP)                         \
  X(GetBits)                        \
  X(GetDotsPerMeterX)               \
  X(GetDotsPerMeterY)               \
  X(GetFIFFromFilename)             \
  X(GetFileTypeFromHandle)          \
  X(GetHeight)                      \
  X(GetImageType)                   \
  X(GetPalette)                     \
  X(GetPitch)                       \
  X(GetPixelIndex)                  \
  X(GetScanLine)                    \
  X(GetWidth)                       \
  X(Initialise)                     \
  X(LoadFromHandle)                 \
  X(Save)                           \
  X(SetOutputMessage)               \
  X(Threshold)                      \
  X(Unload)

struct ImageLibrary {
#define VEMO_IMAGE_LIBRARY_MEMBER(name) decltype(&::FreeImage_##name) name = nullptr;
  VEMO_IMAGE_LIBRARY_CALLS(VEMO_IMAGE_LIBRARY_MEMBER)
#undef VEMO_IMAGE_LIBRARY_MEMBER
};

// Opens the library and sets it up, once for the whole process: its
// messages are kept off the console (they go to the load in progress, see
// LibraryMessages). False when it cannot be opened or lacks a call; then
// imageLibraryFailure() says why, as the system's loader says it.
bool useImageLibrary();

// The opened library's calls; only after useImageLibrary() returned true.
const ImageLibrary& imageLibrary();

// Why the library could not be opened; empty while it could.
const std::string& imageLibraryFailure();

// While it lives, the library's messages on this thread go into `into`
// (the first 64 of them): a load judges what the library said of it.
class LibraryMessages {
 public:
  explicit LibraryMessages(std::vector<std::string>& into);
  ~LibraryMessages();
  LibraryMessages(const LibraryMessages&) = delete;
  LibraryMessages& operator=(const LibraryMessages&) = delete;

 private:
  std::vector<std::string>* previous_;
};

}  // namespace vemo
