/*
 * Packs pictures into PNG rows, filters and compresses them, wraps them in chunks and compares two
 * readers on the resulting file. PngPicture holds the packed samples and scanLines turns them into
 * filtered rows, plain or in Adam7 passes. chunksOf compresses those rows, cuts them into IDATs
 * and sets the other chunks around them; pngOf adds the signature, lengths and checksums last, so
 * a caller can edit the chunk list in between. compareReaders runs both readers on one path and
 * reduces their outcomes to a verdict.
 */
#include "support/png_builder.h"

#include <FreeImage.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "picture/library_reader.h"
#include "picture/picture_file.h"
#include "picture/png_rows.h"

namespace vemo::testing {

using namespace std::string_literals;

PngPicture::PngPicture(std::uint32_t width, std::uint32_t height, int colourType, int bitDepth)
    : width_(width), height_(height), colourType_(colourType), bitDepth_(bitDepth) {
  // Rounded up to whole bytes: 9 one-bit pixels take (9 + 7) / 8 = 2 bytes. The cast keeps the
  // product from wrapping at 32 bits.
  rowBytes_ = (static_cast<std::size_t>(width) * channels() * bitDepth + 7) / 8;
  bytes_.assign(rowBytes_ * height, 0);
}

int PngPicture::channels() const {
  switch (colourType_) {
    case kPngRgb:
      return 3;
    case kPngGreyAlpha:
      return 2;
    case kPngRgba:
      return 4;
    default:
      return 1;
  }
}

unsigned PngPicture::sample(std::uint32_t x, std::uint32_t y, int channel) const {
  const std::uint8_t* r = row(y);
  const std::size_t index = static_cast<std::size_t>(x) * channels() + channel;
  if (bitDepth_ == 16) return unsigned(r[2 * index]) << 8 | r[2 * index + 1];
  if (bitDepth_ == 8) return r[index];
  // Depths 1, 2 and 4 divide 8, so a sample never straddles two bytes. At depth 2, sample 5 starts
  // at bit 10: byte 1, shifted right by 8 - 2 - 2 = 4.
  const std::size_t bit = index * bitDepth_;
  return (r[bit / 8] >> (8 - bitDepth_ - bit % 8)) & ((1u << bitDepth_) - 1);
}

void PngPicture::setSample(std::uint32_t x, std::uint32_t y, int channel, unsigned value) {
  std::uint8_t* r = row(y);
  const std::size_t index = static_cast<std::size_t>(x) * channels() + channel;
  if (bitDepth_ == 16) {
    r[2 * index] = static_cast<std::uint8_t>(value >> 8);
    r[2 * index + 1] = static_cast<std::uint8_t>(value);
  } else if (bitDepth_ == 8) {
    r[index] = static_cast<std::uint8_t>(value);
  } else {
    const std::size_t bit = index * bitDepth_;
    const unsigned shift = 8 - bitDepth_ - bit % 8, mask = ((1u << bitDepth_) - 1) << shift;
    // Only the bits under the mask change, so neighbours in the byte survive, and bits of value
    // above the depth are dropped.
    r[bit / 8] = static_cast<std::uint8_t>((r[bit / 8] & ~mask) | ((value << shift) & mask));
  }
}

// The pixels x0, x0 + dx, ... of row y packed as a row of their own.
std::string PngPicture::packedPixels(std::uint32_t y, std::uint32_t x0, std::uint32_t dx) const {
  const unsigned pixelBits = static_cast<unsigned>(channels() * bitDepth_);
  // The stored row is copied as it is, padding bits included; the last Adam7 pass comes this way
  // too.
  if (x0 == 0 && dx == 1) return std::string(reinterpret_cast<const char*>(row(y)), rowBytes_);
  std::string out;
  if (pixelBits >= 8) {
    for (std::uint32_t x = x0; x < width_; x += dx)
      out.append(reinterpret_cast<const char*>(row(y)) + x * pixelBits / 8, pixelBits / 8);
    return out;
  }
  // Pixels under 8 bits have a single channel, hence channel 0 below. Their size divides 8, so the
  // count reaches exactly 8.
  unsigned byte = 0, bits = 0;
  for (std::uint32_t x = x0; x < width_; x += dx) {
    byte = byte << pixelBits | sample(x, y, 0);
    if ((bits += pixelBits) == 8) out += static_cast<char>(byte), byte = bits = 0;
  }
  // The last pixels move to the top of their byte: three one-bit pixels 101 become 0xA0.
  if (bits) out += static_cast<char>(byte << (8 - bits));
  return out;
}

namespace {

int paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  // PNG fixes the order of ties as left, above, upper left; another order would give bytes that
  // readers undo wrongly.
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Appends the filter byte and row filtered against the row above (empty for
// the first row of a pass).
void appendFiltered(std::string& out, const std::string& row, const std::string& above, int filter, std::size_t bpp) {
  out += static_cast<char>(filter);
  for (std::size_t i = 0; i < row.size(); ++i) {
    // Neighbours are taken from the unfiltered rows, and those outside the picture count as 0.
    const int x = std::uint8_t(row[i]), a = i >= bpp ? std::uint8_t(row[i - bpp]) : 0;
    const int b = above.empty() ? 0 : std::uint8_t(above[i]);
    const int c = i >= bpp && !above.empty() ? std::uint8_t(above[i - bpp]) : 0;
    const int predicted = filter == 1   ? a
                          : filter == 2 ? b
                          : filter == 3 ? (a + b) / 2
                          : filter == 4 ? paeth(a, b, c)
                                        : 0;
    // Differences wrap modulo 256: 3 less a predicted 5 is stored as 254.
    out += static_cast<char>((x - predicted) & 0xff);
  }
}

}  // namespace

std::string PngPicture::scanLines(bool interlaced) const {
  // The filters look back a whole pixel, but at least one byte: one-bit grey gives 1 / 8 = 0,
  // raised to 1.
  const std::size_t bpp = std::max(1, channels() * bitDepth_ / 8);
  std::string out;
  out.reserve((rowBytes_ + 1) * height_ + 64);
  // Kept outside the pass, so the turn of filters runs on from one Adam7 pass to the next, even
  // where passes have a single row.
  int filter = 0;
  auto pass = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t dx, std::uint32_t dy) {
    if (x0 >= width_ || y0 >= height_) return;  // an empty pass has no rows at all
    std::string above;
    for (std::uint32_t y = y0; y < height_; y += dy) {
      std::string row = packedPixels(y, x0, dx);
      appendFiltered(out, row, above, filter, bpp);
      filter = (filter + 1) % 5;
      above = std::move(row);
    }
  };
  if (!interlaced) {
    pass(0, 0, 1, 1);
    return out;
  }
  // First column, first row, column step and row step of each pass, in file order.
  const std::uint32_t adam7[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                     {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  for (const auto& p : adam7) pass(p[0], p[1], p[2], p[3]);
  return out;
}

std::string bigEndian(std::uint32_t value, int bytes) {
  std::string out;
  // Takes the low bytes only: 0x1FF80 in 2 bytes is FF 80. A count above 4 would shift by 32 bits
  // or more, which is undefined.
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
  return out;
}

std::string pngOf(const std::vector<PngChunk>& chunks) {
  std::string png = "\x89PNG\r\n\x1a\n";
  for (const PngChunk& chunk : chunks) {
    const std::string body = chunk.type + chunk.data;
    // The checksum covers type and data but not the length, as PNG defines it.
    std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    if (chunk.badCrc) crc ^= 0x01000000u;
    png += bigEndian(static_cast<std::uint32_t>(chunk.data.size())) + body + bigEndian(crc);
  }
  return png;
}

std::string deflated(const std::string& raw, int level) {
  // compressBound is the worst case, so the buffer suffices; compress2 then sets size to the
  // length really used.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), level) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(size);
  return out;
}

std::string paletteData(const std::vector<std::uint32_t>& colours) {
  std::string out;
  for (std::uint32_t c : colours) out += bigEndian(c, 3);
  return out;
}

PngChunk headerChunk(const PngPicture& picture, bool interlaced) {
  // The s suffix keeps the two zeros, the compression and filter methods; a plain literal would
  // end at the first. The fields come to 13 bytes.
  return {"IHDR", bigEndian(picture.width()) + bigEndian(picture.height()) + char(picture.bitDepth()) +
                      char(picture.colourType()) + "\0\0"s + char(interlaced ? 1 : 0)};
}

std::vector<PngChunk> chunksOf(const PngPicture& picture, const PngLayout& layout) {
  std::vector<PngChunk> chunks{headerChunk(picture, layout.interlaced)};
  chunks.insert(chunks.end(), layout.before.begin(), layout.before.end());
  const std::string data = deflated(picture.scanLines(layout.interlaced), layout.level);
  // Rounded up: 10 bytes in 3 pieces are cut 4, 4, 2.
  const std::size_t piece = (data.size() + layout.idatPieces - 1) / std::max(1, layout.idatPieces);
  for (int i = 0; i < std::max(1, layout.idatPieces); ++i) {
    // With more pieces than bytes the later ones are empty. Without the clamp, substr would throw
    // once from passed the end: 9 bytes in 7 pieces step by 2, so the last would start at 12.
    const std::size_t from = std::min(data.size(), i * piece);
    chunks.push_back({"IDAT", data.substr(from, piece)});
  }
  chunks.insert(chunks.end(), layout.after.begin(), layout.after.end());
  chunks.push_back({"IEND", ""});
  return chunks;
}

std::string pngFileOf(const PngPicture& picture, const PngLayout& layout) { return pngOf(chunksOf(picture, layout)); }

std::vector<std::uint32_t> coloursOnTheThreshold() {
  std::vector<std::uint32_t> colours;
  for (unsigned r = 0; r < 256; ++r)
    for (unsigned g = 0; g < 256; ++g)
      for (unsigned b = 0; b < 256; ++b)
        if (2126 * r + 7152 * g + 722 * b == 1265000) colours.push_back(r << 16 | g << 8 | b);
  return colours;
}

ReaderComparison compareReaders(const char* path) {
  PictureFile file(path);
  FREE_IMAGE_FORMAT format = file.detectFormat(path);
  // A file that is no PNG by its contents or its name never reaches the
  // rows reader; one that is nothing by either (a name without extension)
  // is taken for a PNG.
  if (format == FIF_UNKNOWN) format = FIF_PNG;
  PngRows rows = readPngRows(path, {});
  RasterReading library = readWithLibrary(file, format, {});
  const bool libraryRead = library.outcome == RasterReading::kRead;
  // The verdict starts as kDiffer, and only the branches where the readers agree replace it. The
  // raster is moved here, so later code must use result.library.
  ReaderComparison result{ReaderComparison::kDiffer, "", libraryRead, std::move(library.raster)};
  if (format != FIF_PNG) {
    if (rows.outcome != PngRows::kNotMine)
      result.difference = "the library takes the file for another format";
    else
      result.verdict = ReaderComparison::kLibraryOnly;
    return result;
  }
  switch (rows.outcome) {
    case PngRows::kRead:
      if (!libraryRead)
        result.difference = "the rows reader reads it, the library refuses it";
      else if ((result.difference = rasterDifference(rows.raster, result.library)).empty())
        result.verdict = ReaderComparison::kBothRead;
      break;
    case PngRows::kRefused:
    case PngRows::kTooLarge:
      if (libraryRead)
        result.difference = rows.outcome == PngRows::kRefused ? "the rows reader refuses it, the library reads it"
                                                              : "too large for the rows reader, the library reads it";
      else
        result.verdict = ReaderComparison::kBothRefuse;
      break;
    case PngRows::kNotMine:
      // This holds whether or not the library read the file; libraryRead tells the two apart.
      result.verdict = ReaderComparison::kLibraryOnly;
      break;
  }
  return result;
}

}  // namespace vemo::testing
