/*
 * Builds a BMP file in memory field by field, and runs two readers over a file on disk to see
 * whether they agree. The information header, palette and gap are gathered in one string first,
 * because the file header in front of them needs their total length for its size and row offset.
 * The pixel count must match the picture's size, but fields such as the row offset and the colour
 * count are written as given, even where they contradict the rest.
 */
#include "support/bmp_builder.h"

#include <FreeImage.h>

#include <stdexcept>

#include "picture/bmp_rows.h"
#include "picture/library_reader.h"
#include "picture/picture_file.h"
#include "support/rasters.h"

namespace vemo::testing {
namespace {

void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// One row of pixels as the file stores it, filled to four bytes.
std::string rowBytes(const BmpPicture& picture, std::uint32_t y, std::uint8_t padding) {
  const std::uint32_t* px = picture.pixels.data() + static_cast<std::size_t>(y) * picture.width;
  std::string row;
  if (picture.bits < 8) {
    const unsigned perByte = 8 / picture.bits;
    for (std::uint32_t x = 0; x < picture.width; x += perByte) {
      unsigned byte = 0;
      for (unsigned j = 0; j < perByte; ++j) {
        const std::uint32_t value = x + j < picture.width ? px[x + j] : 0;
        // The leftmost pixel takes the highest bits: at 4 bits, pixels 0xA and 0x3 give 0xA3. The
        // mask keeps an index that is too large out of its neighbour's bits.
        byte |= (value & ((1u << picture.bits) - 1)) << (8 - picture.bits * (j + 1));
      }
      row += static_cast<char>(byte);
    }
    // The bits past the last pixel of the last byte take the padding's.
    const unsigned used = picture.width % perByte * picture.bits;
    // At 1 bit and width 10, used is 2: the second byte keeps its two high bits and takes the low
    // six from padding & 0x3F.
    if (used) row.back() = static_cast<char>(static_cast<std::uint8_t>(row.back()) | (padding & (0xFFu >> used)));
  } else {
    for (std::uint32_t x = 0; x < picture.width; ++x) {
      switch (picture.bits) {
        case 8:
          row += static_cast<char>(px[x]);
          break;
        case 16:
          put16(row, px[x]);
          break;
        case 24:
          // Low half first, so the bytes come out blue, green, red.
          put16(row, px[x] & 0xFFFF);
          row += static_cast<char>((px[x] >> 16) & 0xFF);
          break;
        case 32:
          put32(row, px[x]);
          break;
        default:
          throw std::invalid_argument("no such depth");
      }
    }
  }
  while (row.size() % 4) row += static_cast<char>(padding);
  return row;
}

}  // namespace

std::string bmpFileOf(const BmpPicture& picture, const BmpLayout& layout) {
  // rowBytes indexes the pixels with no check of its own, so a short vector has to stop here.
  if (picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height)
    throw std::invalid_argument("pixels do not fill the picture");
  std::string header;
  // This header has 16-bit sizes, of which put16 keeps the low 16 bits, and no fields for
  // compression, masks or colours used.
  const bool os2 = layout.headerSize == 12;
  put32(header, layout.headerSize);
  if (os2) {
    put16(header, picture.width);
    put16(header, picture.height);
    put16(header, layout.planes);
    put16(header, picture.bits);
  } else {
    put32(header, picture.width);
    put32(header,
          layout.topDown ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(picture.height)) : picture.height);
    put16(header, layout.planes);
    put16(header, picture.bits);
    put32(header, layout.compression);
    put32(header, 0);     // image size: may be 0 when uncompressed
    put32(header, 2835);  // 72 dpi
    put32(header, 2835);
    put32(header, layout.coloursUsed.value_or(static_cast<std::uint32_t>(picture.palette.size())));
    put32(header, 0);
    // The masks sit in the larger headers, after the 40-byte one.
    if (layout.compression == 3 || layout.headerSize > 40)
      for (std::uint32_t mask : layout.masks) put32(header, mask);
    while (header.size() < layout.headerSize) header += '\0';
  }
  for (std::uint32_t entry : picture.palette) {
    header += static_cast<char>(entry & 0xFF);
    header += static_cast<char>((entry >> 8) & 0xFF);
    header += static_cast<char>((entry >> 16) & 0xFF);
    if (!os2) header += '\0';
  }
  // The gap counts in header.size(), so the default row offset skips it: two colours and a gap of
  // 4 after a 40-byte header give 14 + 40 + 8 + 4 = 66.
  header += std::string(layout.gap, '\0');
  std::string file = "BM";
  std::string rows;
  for (std::uint32_t i = 0; i < picture.height; ++i)
    rows += rowBytes(picture, layout.topDown ? i : picture.height - 1 - i, layout.padding);
  // 14 is the length of the file header itself; layout.after is not counted.
  put32(file, static_cast<std::uint32_t>(14 + header.size() + rows.size()));
  put32(file, 0);
  put32(file, layout.pixelsAt.value_or(static_cast<std::uint32_t>(14 + header.size())));
  return file + header + rows + layout.after;
}

BmpComparison compareBmpReaders(const char* path) {
  BmpRows rows = readBmpRows(path, {});
  PictureFile loaded(path);
  RasterReading library = readWithLibrary(loaded, FIF_BMP, {});
  const bool libraryRead = library.outcome == RasterReading::kRead;
  // Starting from kDiffer lets the branches below set only the difference. The raster is moved
  // here, so they compare with result.library.
  BmpComparison result{BmpComparison::kDiffer, "", libraryRead, std::move(library.raster)};
  // The rows reader is chosen without the library: it must find the format
  // that the library finds.
  PictureFile file(path);
  // A file that the rows reader claims but does not read still has its format checked, then ends
  // as kLibraryOnly whether or not the library read it.
  if (rows.outcome != BmpRows::kNotMine && file.detectFormat(path) != FIF_BMP)
    result.difference = "the library takes the file for another format";
  else if (rows.outcome != BmpRows::kRead)
    result.verdict = BmpComparison::kLibraryOnly;
  else if (!libraryRead)
    result.difference = "the rows reader reads it, the library refuses it";
  else if ((result.difference = rasterDifference(rows.raster, result.library)).empty())
    result.verdict = BmpComparison::kBothRead;
  return result;
}

}  // namespace vemo::testing
