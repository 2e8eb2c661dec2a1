// BMP files written byte by byte for the tests, so that every header field
// can be set to what a test needs, and the two readers run on one file.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "raster/binary_raster.h"

namespace vemo::testing {

struct BmpPicture {
  std::uint32_t width = 1;
  std::uint32_t height = 1;
  unsigned bits = 24;                  // bits a pixel as the header gives them
  std::vector<std::uint32_t> palette;  // 0xRRGGBB entries, for 8 bits or fewer
  // Top row first, `width` a row: an index, a 16-bit value, 0xRRGGBB or
  // 0xAARRGGBB.
  std::vector<std::uint32_t> pixels;
};

struct BmpLayout {
  std::uint32_t headerSize = 40;  // 12 for the OS/2 header
  std::uint32_t compression = 0;
  std::array<std::uint32_t, 3> masks{};  // red, green, blue: written for compression 3
  bool topDown = false;                  // a negative height, rows from the top
  std::uint16_t planes = 1;
  std::optional<std::uint32_t> coloursUsed{};  // the palette's size unless given
  std::optional<std::uint32_t> pixelsAt{};     // where the header says the rows start
  std::uint32_t gap = 0;                       // bytes between the palette and the rows
  std::uint8_t padding = 0;                    // the bytes that fill each row to four
  std::string after{};                         // bytes after the last row
};

std::string bmpFileOf(const BmpPicture& picture, const BmpLayout& layout = {});

// The rows reader (readBmpRows) and the library path (readWithLibrary) on
// one file. The library must be in use; the caller keeps the console quiet.
struct BmpComparison {
  enum Verdict {
    kBothRead,     // the same size and the same bits
    kLibraryOnly,  // the rows reader leaves the file to the library
    kDiffer,       // the rows reader reads what the library refuses, or other bits
  };
  Verdict verdict;
  std::string difference;  // for kDiffer
  bool libraryRead;
  BinaryRaster library;  // the library's raster, when it read the file
};
BmpComparison compareBmpReaders(const char* path);

}  // namespace vemo::testing
