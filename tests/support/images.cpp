/*
 * Builds picture files for the tests in two ways. The first fills a library bitmap, saves it
 * through FreeImage to a path or to memory, and unloads it before returning. The second puts a PNG
 * together by hand: rows are packed behind their filter bytes, compressed with zlib, and framed as
 * chunks by pngFile with a header from pngHeader. The hand-made way gives control over the stored
 * bits and row filters, and can make a tall picture without holding its pixels in memory. Row
 * lists run from the top down, while the library's lines run from the bottom up, so the row-based
 * savers turn the row number on the way.
 */
#include "support/images.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>

namespace vemo::testing {
namespace {

// The library counts scan lines from the bottom of the picture.
BYTE* lineOfRow(FIBITMAP* bitmap, std::size_t row, std::size_t height) {
  return FreeImage_GetScanLine(bitmap, static_cast<int>(height - 1 - row));
}

// Takes over the bitmap: it is unloaded whether or not the save worked, so callers must not touch
// it afterwards.
bool saveAndUnload(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, const std::string& path, int flags) {
  bool saved = FreeImage_Save(format, bitmap, path.c_str(), flags) != FALSE;
  FreeImage_Unload(bitmap);
  return saved;
}

void appendBigEndian(std::string& out, std::uint32_t value) {
  // The highest byte goes first and the cast keeps the low eight bits of each shift: 0x01020304
  // becomes 01 02 03 04.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

}  // namespace

GreyRows greyOf(const std::vector<std::string>& drawn) {
  GreyRows grey;
  for (const std::string& row : drawn) {
    grey.emplace_back();
    for (char c : row) grey.back().push_back(c == '1' ? 255 : 0);
  }
  return grey;
}

bool saveGrey(const std::string& path, FREE_IMAGE_FORMAT format, const GreyRows& rows, int flags) {
  // The first row sets the width, and no later row may be longer, because whole rows are copied
  // into lines of this size.
  int width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  FIBITMAP* bitmap = FreeImage_Allocate(width, static_cast<int>(rows.size()), 8);
  RGBQUAD* palette = FreeImage_GetPalette(bitmap);
  // An 8-bit pixel is an index into the palette, so entry i must be grey i for the copied values
  // to show as themselves.
  for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  for (std::size_t y = 0; y < rows.size(); ++y)
    std::copy(rows[y].begin(), rows[y].end(), lineOfRow(bitmap, y, rows.size()));
  return saveAndUnload(bitmap, format, path, flags);
}

bool saveColour(const std::string& path, FREE_IMAGE_FORMAT format, const GreyRows& rows, int tint, int flags) {
  int width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  FIBITMAP* bitmap = FreeImage_Allocate(width, static_cast<int>(rows.size()), 24);
  for (std::size_t y = 0; y < rows.size(); ++y) {
    BYTE* line = lineOfRow(bitmap, y, rows.size());
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      int grey = rows[y][x];
      // Red and blue are clamped so that they do not wrap round in a byte: grey 250 with a tint of
      // 20 gives red 255, green 250 and blue 230.
      line[x * 3 + FI_RGBA_RED] = static_cast<BYTE>(std::clamp(grey + tint, 0, 255));
      line[x * 3 + FI_RGBA_GREEN] = static_cast<BYTE>(grey);
      line[x * 3 + FI_RGBA_BLUE] = static_cast<BYTE>(std::clamp(grey - tint, 0, 255));
    }
  }
  return saveAndUnload(bitmap, format, path, flags);
}

bool saveOneBit(const std::string& path, FREE_IMAGE_FORMAT format, const std::vector<std::string>& rows,
                bool inverted) {
  int width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  FIBITMAP* bitmap = FreeImage_Allocate(width, static_cast<int>(rows.size()), 1);
  RGBQUAD* palette = FreeImage_GetPalette(bitmap);
  // Only the palette depends on `inverted`; the pixel indices stay as drawn. Inverted, index 0 is
  // 255 and index 1 is 0, so a '1' shows black.
  BYTE first = inverted ? 255 : 0;
  palette[0] = RGBQUAD{first, first, first, 0};
  palette[1] = RGBQUAD{BYTE(255 - first), BYTE(255 - first), BYTE(255 - first), 0};
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      BYTE bit = rows[y][x] == '1' ? 1 : 0;
      // The library packs the index into the right bit of the line; its y also counts from the
      // bottom, hence the turned row number.
      FreeImage_SetPixelIndex(bitmap, static_cast<unsigned>(x), static_cast<unsigned>(rows.size() - 1 - y), &bit);
    }
  }
  return saveAndUnload(bitmap, format, path, 0);
}

std::string encodedPicture(FREE_IMAGE_FORMAT format, int bitsPerPixel, int flags, int width, int height) {
  FIBITMAP* bitmap = FreeImage_Allocate(width, height, bitsPerPixel);
  // A bitmap that cannot be made gives the same empty result as a failed save.
  if (!bitmap) return "";
  if (bitsPerPixel <= 8) {
    RGBQUAD* palette = FreeImage_GetPalette(bitmap);
    const int colours = 1 << bitsPerPixel;
    for (int i = 0; i < colours; ++i) {
      // Spreads the greys evenly from 0 to 255. With 4 bits the step is 17, so index 1 is 17 and
      // index 15 is 255; with 1 bit the two entries are 0 and 255.
      BYTE grey = static_cast<BYTE>(i * 255 / (colours - 1));
      palette[i] = RGBQUAD{grey, grey, grey, 0};
    }
  }
  // Squares of 6 x 5 pixels, all bits of each byte set or clear.
  for (int y = 0; y < height; ++y) {
    // Here y is the library's own line number, so the squares are counted from the bottom edge.
    BYTE* line = FreeImage_GetScanLine(bitmap, y);
    // Works by bytes, whatever the depth: i * 8 / bitsPerPixel is the pixel in which byte i
    // starts. At 24 bits, bytes 18 to 20 belong to pixel 6 and so start the second square. At 1
    // bit a byte covers eight pixels, so the edges fall on byte borders instead of every sixth
    // pixel.
    for (unsigned i = 0; i < FreeImage_GetLine(bitmap); ++i)
      line[i] = ((i * 8 / static_cast<unsigned>(bitsPerPixel)) / 6 + static_cast<unsigned>(y) / 5) % 2 ? 0xFF : 0;
  }
  std::string bytes;
  FIMEMORY* memory = FreeImage_OpenMemory();
  if (FreeImage_SaveToMemory(format, bitmap, memory, flags)) {
    BYTE* data = nullptr;
    DWORD size = 0;
    // The pointer leads into the memory stream's own buffer, so the bytes are copied out before
    // the stream is closed.
    FreeImage_AcquireMemory(memory, &data, &size);
    bytes.assign(reinterpret_cast<const char*>(data), size);
  }
  FreeImage_CloseMemory(memory);
  FreeImage_Unload(bitmap);
  return bytes;
}

const std::vector<PictureKind>& pictureKinds() {
  // Built on the first call and kept until the program ends, so references to it stay valid. With
  // flags of 0 the library picks the TIFF coding by depth: LZW for 8 bits, fax group 4 for one
  // bit.
  static const std::vector<PictureKind> kinds = {
      {"GreyPng", "png", FIF_PNG, 8, 0},
      {"ColourPng", "png", FIF_PNG, 24, 0},
      {"OneBitPng", "png", FIF_PNG, 1, 0},
      {"InterlacedColourPng", "png", FIF_PNG, 32, PNG_INTERLACED},
      {"ColourBmp", "bmp", FIF_BMP, 24, 0},
      {"PaletteBmp", "bmp", FIF_BMP, 8, 0},
      {"FourBitBmp", "bmp", FIF_BMP, 4, 0},
      {"OneBitBmp", "bmp", FIF_BMP, 1, 0},
      {"ColourJpeg", "jpg", FIF_JPEG, 24, 0},
      {"GreyJpeg", "jpg", FIF_JPEG, 8, 0},
      {"ProgressiveJpeg", "jpg", FIF_JPEG, 24, JPEG_PROGRESSIVE},
      {"LzwTiff", "tif", FIF_TIFF, 8, 0},
      {"PlainColourTiff", "tif", FIF_TIFF, 24, TIFF_NONE},
      {"PackBitsTiff", "tif", FIF_TIFF, 8, TIFF_PACKBITS},
      {"DeflateTiff", "tif", FIF_TIFF, 24, TIFF_ADOBE_DEFLATE},
      {"FaxTiff", "tif", FIF_TIFF, 1, 0},
      {"Gif", "gif", FIF_GIF, 8, 0},
  };
  return kinds;
}

// The fields add up to the 13 bytes that the chunk must have: 4 + 4 + 1 + 1 + 3.
std::string pngHeader(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType) {
  std::string header;
  appendBigEndian(header, width);
  appendBigEndian(header, height);
  header += static_cast<char>(bitDepth);
  header += static_cast<char>(colourType);
  header += std::string(3, '\0');  // deflate, adaptive filters, no interlace
  return header;
}

std::string pngFile(const std::vector<std::pair<std::string, std::string>>& chunks) {
  std::string png = "\x89PNG\r\n\x1a\n";
  for (const auto& [type, data] : chunks) {
    // The length counts the data alone, while the checksum also covers the type. An empty IEND
    // therefore has length 0 but a checksum over its four letters.
    appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    std::string body = type + data;
    png += body;
    appendBigEndian(png, static_cast<std::uint32_t>(
                             crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  }
  return png;
}

bool saveWhiteFirstPalettePng(const std::string& path, const std::vector<std::string>& rows) {
  std::uint32_t width = rows.empty() ? 0 : static_cast<std::uint32_t>(rows[0].size());
  std::string raw;
  for (const std::string& row : rows) {
    raw.push_back(0);  // no filter
    // Eight pixels go into a byte, the leftmost in the top bit; a short last group leaves the low
    // bits clear. The row "101" becomes 0xA0.
    for (std::size_t x = 0; x < row.size(); x += 8) {
      unsigned char byte = 0;
      for (std::size_t bit = 0; bit < 8 && x + bit < row.size(); ++bit)
        if (row[x + bit] == '1') byte |= static_cast<unsigned char>(0x80 >> bit);
      raw.push_back(static_cast<char>(byte));
    }
  }
  // The buffer starts at zlib's worst-case size; compress then puts the real size in packedSize,
  // and the string is cut to it so that no filler ends up in the chunk.
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  if (compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
               static_cast<uLong>(raw.size())) != Z_OK)
    return false;
  packed.resize(packedSize);
  std::ofstream file(path, std::ios::binary);
  // Bit depth 1 with colour type 3 makes each stored bit a palette index. The palette's length is
  // spelled out because the literal holds zero bytes, at which a plain C string would end.
  file << pngFile({{"IHDR", pngHeader(width, static_cast<std::uint32_t>(rows.size()), 1, 3)},
                   {"PLTE", std::string("\xff\xff\xff\x00\x00\x00", 6)},
                   {"IDAT", packed},
                   {"IEND", ""}});
  return static_cast<bool>(file);
}

bool writeRepeatedRowPng(const std::string& path, const std::vector<std::uint8_t>& row, std::uint32_t height,
                         int laterFilter) {
  // The zeroed structure makes zlib use its own allocator.
  z_stream stream{};
  if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK) return false;
  std::string packed;
  std::vector<unsigned char> out(1 << 16);
  // Runs deflate until it leaves room in the output buffer, the sign that it has taken the input
  // and has nothing more to hand out for now. Only compressed bytes pile up, so memory does not
  // grow with the raw size of the picture.
  auto feed = [&](const std::vector<unsigned char>& in, int flush) {
    stream.next_in = const_cast<unsigned char*>(in.data());
    stream.avail_in = static_cast<uInt>(in.size());
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      deflate(&stream, flush);
      packed.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
    } while (stream.avail_out == 0 || (flush == Z_FINISH && stream.avail_in > 0));
  };
  std::vector<unsigned char> first{0};  // no filter
  first.insert(first.end(), row.begin(), row.end());
  // A later row is its filter byte and zeros. Up predicts the byte above, and where the rows are
  // equal Paeth arrives at that same value, so a difference of zero repeats the row. Other filters
  // would not.
  std::vector<unsigned char> later(row.size() + 1, 0);
  later[0] = static_cast<unsigned char>(laterFilter);
  // The first row has nothing above it to repeat, so it is stored as it is. It is fed whatever the
  // height, which must be at least 1.
  feed(first, Z_NO_FLUSH);
  for (std::uint32_t y = 1; y < height; ++y) feed(later, Z_NO_FLUSH);
  // The empty last call makes deflate write out what it still holds and close the stream.
  feed({}, Z_FINISH);
  deflateEnd(&stream);
  std::ofstream file(path, std::ios::binary);
  file << pngFile(
      {{"IHDR", pngHeader(static_cast<std::uint32_t>(row.size()), height, 8, 0)}, {"IDAT", packed}, {"IEND", ""}});
  return static_cast<bool>(file);
}

std::vector<std::uint8_t> stripesRow(std::uint32_t width) {
  std::vector<std::uint8_t> row(width);
  // A width of 6 gives 255 255 0 0 255 255. drawnStripesRow must keep to the same rule, or the
  // drawn rows no longer match the saved picture.
  for (std::uint32_t x = 0; x < width; ++x) row[x] = x % 4 < 2 ? 255 : 0;
  return row;
}

std::string drawnStripesRow(std::uint32_t width) {
  std::string row(width, '0');
  for (std::uint32_t x = 0; x < width; ++x) row[x] = x % 4 < 2 ? '1' : '0';
  return row;
}

bool writeStripesPng(const std::string& path, std::uint32_t width, std::uint32_t height) {
  return writeRepeatedRowPng(path, stripesRow(width), height, 2);
}

}  // namespace vemo::testing
