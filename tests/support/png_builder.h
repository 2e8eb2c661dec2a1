// PNG files built chunk by chunk, for the checks that the PNG rows reader
// reads every file as the library path does: pictures of any colour type and
// depth with chunks placed, damaged and cut at will, and the comparison of
// the two readers on one file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/binary_raster.h"
#include "support/rasters.h"

namespace vemo::testing {

// The colour types of a PNG header.
enum PngColour : int { kPngGrey = 0, kPngRgb = 2, kPngPalette = 3, kPngGreyAlpha = 4, kPngRgba = 6 };

// A picture as PNG stores it: each row its samples packed, most significant
// bits first, 16-bit samples big-endian; all samples 0 at first.
class PngPicture {
 public:
  PngPicture(std::uint32_t width, std::uint32_t height, int colourType, int bitDepth);

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  int colourType() const { return colourType_; }
  int bitDepth() const { return bitDepth_; }
  int channels() const;
  std::size_t rowBytes() const { return rowBytes_; }

  unsigned sample(std::uint32_t x, std::uint32_t y, int channel) const;
  void setSample(std::uint32_t x, std::uint32_t y, int channel, unsigned value);
  // Row y as stored, for pictures filled faster than sample by sample.
  std::uint8_t* row(std::uint32_t y) { return bytes_.data() + y * rowBytes_; }
  const std::uint8_t* row(std::uint32_t y) const { return bytes_.data() + y * rowBytes_; }

  // The scan lines of the picture, or of its seven passes when interlaced,
  // each with its filter byte: the rows go through the five filters in turn,
  // so that every one of them is undone on reading.
  std::string scanLines(bool interlaced) const;

 private:
  std::string packedPixels(std::uint32_t y, std::uint32_t x0, std::uint32_t dx) const;

  std::uint32_t width_, height_;
  int colourType_, bitDepth_;
  std::size_t rowBytes_;
  std::vector<std::uint8_t> bytes_;
};

struct PngChunk {
  std::string type;  // four letters
  std::string data;
  bool badCrc = false;  // the checksum stored with one bit wrong
};

// The signature and the chunks, each with its length and checksum.
std::string pngOf(const std::vector<PngChunk>& chunks);
std::string bigEndian(std::uint32_t value, int bytes = 4);
std::string deflated(const std::string& raw, int level = 6);
// PLTE data of 0xRRGGBB entries.
std::string paletteData(const std::vector<std::uint32_t>& colours);
PngChunk headerChunk(const PngPicture& picture, bool interlaced);

// Where a picture's chunks go in its file; written in one expression as
// PngLayout().chunksBefore({...}).pieces(3).
struct PngLayout {
  bool interlaced = false;
  std::vector<PngChunk> before;  // after IHDR, before the image data: PLTE, gAMA, tRNS, ...
  std::vector<PngChunk> after;   // after the image data, before IEND
  int idatPieces = 1;            // the compressed data cut into so many IDAT chunks
  int level = 6;                 // of the compression

  PngLayout& interlace(bool on) { return interlaced = on, *this; }
  PngLayout& chunksBefore(std::vector<PngChunk> chunks) { return before = std::move(chunks), *this; }
  PngLayout& chunksAfter(std::vector<PngChunk> chunks) { return after = std::move(chunks), *this; }
  PngLayout& pieces(int count) { return idatPieces = count, *this; }
  PngLayout& compression(int zlibLevel) { return level = zlibLevel, *this; }
};

// IHDR, the chunks before, the IDATs, the chunks after, IEND.
std::vector<PngChunk> chunksOf(const PngPicture& picture, const PngLayout& layout = {});
std::string pngFileOf(const PngPicture& picture, const PngLayout& layout = {});

// The two readers on one file: the rows reader (readPngRows) and the library
// path (readWithLibrary, with the format found as readBinaryRaster finds
// it). The library must be in use; the caller keeps the console quiet.
struct ReaderComparison {
  enum Verdict {
    kBothRead,     // the same size and the same bits
    kBothRefuse,   // the rows reader refuses or finds it too large, and the library refuses
    kLibraryOnly,  // the rows reader leaves the file to the library (not a PNG signature, no memory)
    kDiffer,
  };
  Verdict verdict;
  std::string difference;  // for kDiffer: what differs
  bool libraryRead;
  BinaryRaster library;  // the library's raster, when it read the file
};
ReaderComparison compareReaders(const char* path);

// The colours whose weighted sum 2126 r + 7152 g + 722 b lies exactly on the
// threshold (126.5 of 255), as 0xRRGGBB: where the library's 32-bit
// arithmetic rounds either way.
std::vector<std::uint32_t> coloursOnTheThreshold();

}  // namespace vemo::testing
