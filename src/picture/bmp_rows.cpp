#include "picture/bmp_rows.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "picture/library_grey.h"
#include "system/files.h"

namespace vemo {
namespace {

// How the file's pixels give the lit bit.
enum class Layout { kStoredBits, kIndex4, kIndex8, k555, k565, kBgr, kBgra };

struct Plain {
  std::uint32_t width, height;
  Layout layout;
  std::uint64_t pixelsAt, stride;  // where the bottom row starts, bytes a row
  std::uint32_t paletteAt, paletteEntries;
  std::int32_t xPerMetre, yPerMetre;  // the recorded resolution, 0 for none
};

std::uint32_t le16(const std::uint8_t* p) { return p[0] | unsigned(p[1]) << 8; }
std::uint32_t le32(const std::uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

constexpr std::uint32_t kRgb = 0, kBitfields = 3;

std::optional<Layout> layoutOf(unsigned bits, std::uint32_t compression, const std::uint8_t* masks) {
  if (compression == kRgb) {
    switch (bits) {
      case 1:
        return Layout::kStoredBits;
      case 4:
        return Layout::kIndex4;
      case 8:
        return Layout::kIndex8;
      case 16:
        return Layout::k555;
      case 24:
        return Layout::kBgr;
      case 32:
        return Layout::kBgra;
    }
    return std::nullopt;
  }
  if (compression != kBitfields) return std::nullopt;
  const std::uint32_t red = le32(masks), green = le32(masks + 4), blue = le32(masks + 8);
  if (bits == 16 && red == 0x7C00 && green == 0x03E0 && blue == 0x001F) return Layout::k555;
  if (bits == 16 && red == 0xF800 && green == 0x07E0 && blue == 0x001F) return Layout::k565;
  if (bits == 32 && red == 0xFF0000 && green == 0xFF00 && blue == 0xFF) return Layout::kBgra;
  return std::nullopt;
}

// The header of a BMP of the plain layouts whose file holds all its rows;
// nothing for any other file.
std::optional<Plain> plainHeader(int fd, std::uint64_t fileSize) {
  std::array<std::uint8_t, 66> h{};  // the file header, the Windows header, the masks after it
  if (!readAll(fd, h.data(), 54, 0)) return std::nullopt;
  if (h[0] != 'B' || h[1] != 'M') return std::nullopt;
  const std::uint32_t pixelsAt = le32(&h[10]), headerSize = le32(&h[14]);
  if (headerSize != 40) return std::nullopt;  // the library refuses the larger Windows headers
  const auto width = static_cast<std::int32_t>(le32(&h[18])), height = static_cast<std::int32_t>(le32(&h[22]));
  const unsigned planes = le16(&h[26]), bits = le16(&h[28]);
  const std::uint32_t compression = le32(&h[30]), coloursUsed = le32(&h[46]);
  if (width <= 0 || height <= 0 || planes != 1) return std::nullopt;  // top-down rows among them
  if (compression == kBitfields && !readAll(fd, &h[54], 12, 54)) return std::nullopt;
  const std::optional<Layout> layout = layoutOf(bits, compression, &h[54]);
  if (!layout) return std::nullopt;
  Plain plain{
      static_cast<std::uint32_t>(width),       static_cast<std::uint32_t>(height),     *layout, pixelsAt, 0, 0, 0,
      static_cast<std::int32_t>(le32(&h[38])), static_cast<std::int32_t>(le32(&h[42]))};
  plain.stride = (static_cast<std::uint64_t>(plain.width) * bits + 31) / 32 * 4;
  std::uint64_t headersEnd = 14 + headerSize + (compression == kBitfields ? 12 : 0);
  if (bits <= 8) {
    const std::uint32_t most = 1u << bits;
    if (coloursUsed > most) return std::nullopt;
    plain.paletteAt = static_cast<std::uint32_t>(headersEnd);
    plain.paletteEntries = coloursUsed ? coloursUsed : most;
    headersEnd += 4ull * plain.paletteEntries;
  }
  if (pixelsAt < headersEnd || plain.stride > 0x7FFFFFFFu) return std::nullopt;
  if (fileSize < pixelsAt || (fileSize - pixelsAt) / plain.stride < plain.height) return std::nullopt;
  return plain;
}

// Which index is lit, by the library's luminance of its palette entry:
// the entries the file gives (blue, green, red, unused), then the new
// picture's defaults, a grey ramp for 8 bits and black for 4.
std::optional<std::array<bool, 256>> litIndices(int fd, const Plain& plain) {
  std::array<bool, 256> lit{};
  std::vector<std::uint8_t> palette(4 * plain.paletteEntries);
  if (!readAll(fd, palette.data(), palette.size(), plain.paletteAt)) return std::nullopt;
  for (std::uint32_t i = 0; i < 256; ++i)
    lit[i] = i < plain.paletteEntries ? lumaLit(palette[4 * i + 2], palette[4 * i + 1], palette[4 * i])
                                      : plain.layout == Layout::kIndex8 && i >= 127;
  return lit;
}

// Which 16-bit pixel is lit: the library's grey of the fields widened to
// 0..255 in 32-bit floats, lit from 127 (checked for all 65536 values of
// both layouts).
std::vector<std::uint8_t> lit16(Layout layout) {
  std::vector<std::uint8_t> lit(65536);
  const bool wideGreen = layout == Layout::k565;
  for (std::uint32_t v = 0; v < 65536; ++v) {
    const float r = static_cast<float>(wideGreen ? v >> 11 : (v >> 10) & 31) * (255.0F / 31);
    const float g = wideGreen ? static_cast<float>((v >> 5) & 63) * (255.0F / 63)
                              : static_cast<float>((v >> 5) & 31) * (255.0F / 31);
    const float b = static_cast<float>(v & 31) * (255.0F / 31);
    lit[v] = static_cast<std::uint8_t>(0.2126F * r + 0.7152F * g + 0.0722F * b + 0.5F) >= 127;
  }
  return lit;
}

struct Lit {
  std::array<bool, 256> index{};
  std::vector<std::uint8_t> sixteen;  // 1 where a 16-bit value is lit
};

// Pixels `from` to `width` of a row lit by `litAt`, each into its bit:
// whole bytes of eight pixels are put together without a branch (a branch
// and a store a pixel cost a nanosecond a pixel on a board's edges).
template <class LitAt>
void placeEach(std::uint32_t from, std::uint32_t width, std::uint8_t* out, LitAt litAt) {
  std::uint32_t k = from;
  for (; k < width && (k & 7) != 0; ++k)
    if (litAt(k)) out[k >> 3] |= static_cast<std::uint8_t>(0x80u >> (k & 7));
  for (; k + 8 <= width; k += 8) {
    unsigned byte = 0;
    for (unsigned j = 0; j < 8; ++j) byte = byte << 1 | (litAt(k + j) ? 1u : 0u);
    out[k >> 3] |= static_cast<std::uint8_t>(byte);
  }
  for (; k < width; ++k)
    if (litAt(k)) out[k >> 3] |= static_cast<std::uint8_t>(0x80u >> (k & 7));
}

// One file row into its raster row.
void placeRow(Layout layout, const std::uint8_t* row, std::uint32_t width, std::size_t bytes, const Lit& lit,
              std::uint8_t* out) {
  switch (layout) {
    case Layout::kStoredBits:
      std::memcpy(out, row, bytes);
      return;  // padding bits as the file has them
    case Layout::kIndex4:
      return placeEach(0, width, out,
                       [&](std::uint32_t k) { return lit.index[(row[k >> 1] >> (k & 1 ? 0 : 4)) & 15]; });
    case Layout::kIndex8:
      return placeEach(0, width, out, [&](std::uint32_t k) { return lit.index[row[k]]; });
    case Layout::k555:
    case Layout::k565:
      return placeEach(0, width, out, [&](std::uint32_t k) { return lit.sixteen[le16(row + 2 * k)] != 0; });
    case Layout::kBgr:
      return placeEach(placeColour8<3, 2, 1, 0>(row, width, out), width, out,
                       [&](std::uint32_t k) { return lumaLit(row[3 * k + 2], row[3 * k + 1], row[3 * k]); });
    case Layout::kBgra:
      return placeEach(placeColour8<4, 2, 1, 0>(row, width, out), width, out,
                       [&](std::uint32_t k) { return lumaLit(row[4 * k + 2], row[4 * k + 1], row[4 * k]); });
  }
}

struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

constexpr std::size_t kBlockBytes = 1 << 20;

}  // namespace

BmpRows readBmpRows(const char* path, const MemoryBeside& beside, const OnRasterSize& onSize) {
  const Descriptor file{open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  struct stat status;
  if (file.fd < 0 || fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode)) return {BmpRows::kNotMine, {}};
  const std::optional<Plain> plain = plainHeader(file.fd, static_cast<std::uint64_t>(status.st_size));
  if (!plain) return {BmpRows::kNotMine, {}};
  const std::size_t blockRows = std::max<std::size_t>(1, kBlockBytes / plain->stride);
  const long double rasterBytes = (static_cast<long double>(plain->width) + 31) / 32 * 4 * plain->height;
  if (rasterBytes + blockRows * plain->stride + beside.of(plain->width, plain->height) > availableMemoryBytes())
    return {BmpRows::kTooLarge, {}};
  Lit lit;
  if (plain->layout == Layout::kIndex4 || plain->layout == Layout::kIndex8) {
    const auto index = litIndices(file.fd, *plain);
    if (!index) return {BmpRows::kNotMine, {}};
    lit.index = *index;
  }
  if (plain->layout == Layout::k555 || plain->layout == Layout::k565) lit.sixteen = lit16(plain->layout);
  std::optional<BinaryRaster> raster = BinaryRaster::blank(plain->width, plain->height);
  if (!raster) return {BmpRows::kNotMine, {}};
  std::vector<std::uint8_t> block(blockRows * plain->stride);
  if (onSize) onSize(plain->width, plain->height);
  // The file's first row is the bottom one: the flip makes it the last.
  for (std::uint32_t first = 0; first < plain->height;) {
    const std::uint32_t rows = static_cast<std::uint32_t>(std::min<std::size_t>(blockRows, plain->height - first));
    const std::size_t bytes = rows * plain->stride;
    if (!readAll(file.fd, block.data(), bytes, plain->pixelsAt + first * plain->stride))
      return {BmpRows::kNotMine, {}};  // the file changed under the read
    for (std::uint32_t r = 0; r < rows; ++r)
      placeRow(plain->layout, block.data() + r * plain->stride, plain->width, raster->pitch(), lit,
               raster->line(plain->height - 1 - (first + r)));
    first += rows;
  }
  std::optional<RecordedResolution> recorded;
  if (plain->xPerMetre > 0 && plain->yPerMetre > 0)
    recorded = RecordedResolution{double(plain->xPerMetre), double(plain->yPerMetre)};
  return {BmpRows::kRead, std::move(*raster), recorded};
}

}  // namespace vemo
