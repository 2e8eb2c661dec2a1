// The pixel layout of a TIFF directory as the image library's TIFF reader
// takes it, and whether that reader keeps within its memory for it. The
// reader picks its way of copying pixels from the samples' count, size and
// format and the colour model, and trusts what it picked: for some layouts
// it copies rows past their end, fills a palette the picture does not have,
// or stops the whole process at an assertion. Pictures of those layouts are
// refused before the library reads them.
#pragma once

#include <cstdint>
#include <optional>

namespace vemo {

// The pixel tags of one directory as the library asks for them; a tag the
// directory does not hold is empty.
struct TiffLayout {
  std::uint32_t width = 0;
  std::optional<std::uint16_t> photometric, bitsPerSample, samplesPerPixel, sampleFormat;
  std::uint16_t planarConfig = 1;  // with the format's default
  bool tiled = false;
  std::uint32_t tileWidth = 0;
  bool colormap = false;
};

// False where the library's reader would write or read outside the memory
// it takes for such pixels, or stop at an assertion; true for every layout
// it reads within its memory or refuses by itself.
bool libraryReadsWithin(const TiffLayout& layout);

}  // namespace vemo
