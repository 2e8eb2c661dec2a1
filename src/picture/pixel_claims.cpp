/*
 * Turns the first bytes of a picture into a lower bound on the length of its file. leastFileBytes
 * picks a parser by format; the parser checks that the head is long enough and of a layout it can
 * measure, then multiplies rows by bytes per row. The arithmetic saturates, so a huge claim ends
 * as a huge bound and does not wrap to a small one. An empty result means no bound. Nothing here
 * reads a file or keeps state between calls.
 */
#include "picture/pixel_claims.h"

#include <array>
#include <limits>

namespace vemo {
namespace {

using Bytes = std::uint64_t;
// Greater than any size PictureFile can compare it with, since those come from a signed long.
constexpr Bytes kBeyondAnyFile = std::numeric_limits<Bytes>::max();

// Products and sums that stop at the largest value instead of wrapping.
Bytes times(Bytes a, Bytes b) {
  Bytes product;
  return __builtin_mul_overflow(a, b, &product) ? kBeyondAnyFile : product;
}
Bytes plus(Bytes a, Bytes b) {
  Bytes sum;
  return __builtin_add_overflow(a, b, &sum) ? kBeyondAnyFile : sum;
}

// Indexes without a bounds check, so each parser has to compare h.size() first. The casts keep
// bytes from 0x80 up from being sign-extended into the higher bits.
std::uint32_t le16(std::string_view h, std::size_t at) {
  return static_cast<unsigned char>(h[at]) | static_cast<std::uint32_t>(static_cast<unsigned char>(h[at + 1])) << 8;
}
std::uint32_t le32(std::string_view h, std::size_t at) { return le16(h, at) | le16(h, at + 2) << 16; }
std::uint32_t be32(std::string_view h, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(h[at + i]);
  return value;
}

constexpr std::uint32_t kBmpRgb = 0, kBmpBitfields = 3, kBmpAlphaBitfields = 6;
constexpr std::uint32_t kOs2CoreHeader = 12, kOs2Header = 64;

std::optional<Bytes> bmp(std::string_view h) {
  // 26 bytes cover the fields of the shortest layout, the last one read at offset 24; the longer
  // layout reads up to offset 33 and so asks for 34.
  if (h.size() < 26 || !h.starts_with("BM")) return std::nullopt;
  const std::uint32_t infoSize = le32(h, 14);
  std::int64_t width, height;
  std::uint32_t bits, compression;
  if (infoSize == kOs2CoreHeader) {
    width = le16(h, 18), height = le16(h, 20), bits = le16(h, 24), compression = kBmpRgb;
  } else if (infoSize >= 40 && h.size() >= 34) {
    // Signed, because a negative height marks rows stored top-down. Being held in 64 bits,
    // -2147483648 can be negated below without overflow.
    width = static_cast<std::int32_t>(le32(h, 18)), height = static_cast<std::int32_t>(le32(h, 22));
    bits = le16(h, 28), compression = le32(h, 30);
    // Compression 3 of the OS/2 header is Huffman coding, not bit fields.
    const bool fields = infoSize != kOs2Header && (compression == kBmpBitfields || compression == kBmpAlphaBitfields);
    if (compression != kBmpRgb && !fields) return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (width <= 0 || height == 0 || bits == 0) return std::nullopt;
  // Rows are padded to 32-bit words: 33 pixels of 1 bit give (33 + 31) / 32 = 2 words, or 8 bytes.
  const Bytes pitch = times(plus(times(static_cast<Bytes>(width), bits), 31) / 32, 4);
  const Bytes rows = static_cast<Bytes>(height < 0 ? -height : height);
  const Bytes pixels = times(rows, pitch);
  // The sign of height still counts here: a top-down picture of the same size keeps its exact
  // total.
  if (height > 0 && pixels >= Bytes{1} << 32) return kBeyondAnyFile;
  // A colour table is not counted, which can only lower the bound. infoSize is widened before the
  // sum, so a value near 4 GiB cannot wrap.
  return plus(14 + Bytes{infoSize}, pixels);
}

// The numbers of a netpbm header after its two-byte magic: blanks and
// comments between them. Nothing when `head` ends first or a number has no
// digit.
template <std::size_t N>
std::optional<std::array<Bytes, N>> netpbmNumbers(std::string_view h) {
  std::array<Bytes, N> numbers{};
  std::size_t at = 2;
  for (Bytes& number : numbers) {
    // After a comment `at` rests on the newline, which the next turn skips as a blank, so comments
    // and blanks may alternate freely.
    for (;;) {
      if (at >= h.size()) return std::nullopt;
      if (h[at] == '#') {
        at = h.find('\n', at);
        if (at == std::string_view::npos) return std::nullopt;
      } else if (h[at] == ' ' || h[at] == '\t' || h[at] == '\n' || h[at] == '\r' || h[at] == '\v' || h[at] == '\f') {
        ++at;
      } else {
        break;
      }
    }
    const std::size_t start = at;
    // A number too large for 64 bits stays at the largest value, whatever digits follow.
    for (; at < h.size() && h[at] >= '0' && h[at] <= '9'; ++at) number = plus(times(number, 10), Bytes(h[at] - '0'));
    // A number touching the end of `head` may have lost digits: "100 10" could be the start of 100
    // 1000, so it gives no answer.
    if (at == start || at >= h.size()) return std::nullopt;
  }
  return numbers;
}

// Binary rows take whole bytes (P4 eight pixels a byte, P5 and P6 one or
// two bytes a sample); a plain (text) sample takes at least one character.
std::optional<Bytes> netpbm(std::string_view h) {
  if (h.size() < 2 || h[0] != 'P' || h[1] < '1' || h[1] > '6') return std::nullopt;
  const char kind = h[1];
  if (kind == '1' || kind == '4') {
    const auto n = netpbmNumbers<2>(h);
    if (!n) return std::nullopt;
    // The numbers are width, then height. A P4 row of 13 pixels takes (13 + 7) / 8 = 2 bytes.
    return times((*n)[1], kind == '4' ? plus((*n)[0], 7) / 8 : (*n)[0]);
  }
  const auto n = netpbmNumbers<3>(h);
  if (!n || (*n)[2] == 0 || (*n)[2] > 65535) return std::nullopt;
  const Bytes channels = kind == '3' || kind == '6' ? 3 : 1;
  // A maximum above 255 doubles binary samples only; a P2 sample still counts as one character.
  const Bytes sample = kind >= '5' && (*n)[2] > 255 ? 2 : 1;
  return times(times((*n)[0], (*n)[1]), channels * sample);
}

std::optional<Bytes> pfm(std::string_view h) {
  const unsigned channels = h.starts_with("PF") ? 3 : h.starts_with("Pf") ? 1 : 0;
  if (channels == 0) return std::nullopt;
  const auto n = netpbmNumbers<2>(h);
  // Four bytes a sample. The scale after the two dimensions is not parsed, as the size does not
  // depend on it.
  return n ? std::optional<Bytes>(times(times((*n)[0], (*n)[1]), 4 * channels)) : std::nullopt;
}

// Colour-mapped, true-colour and grey pictures without run-length packets.
std::optional<Bytes> targa(std::string_view h) {
  if (h.size() < 18) return std::nullopt;
  const unsigned type = static_cast<unsigned char>(h[2]), bits = static_cast<unsigned char>(h[16]);
  if ((type != 1 && type != 2 && type != 3) || bits == 0) return std::nullopt;
  // Pixels take whole bytes, so 15 bits count as (15 + 7) / 8 = 2. An identification field or
  // colour map is left out of the bound.
  return plus(18, times(times(le16(h, 12), le16(h, 14)), (bits + 7) / 8));
}

// The old, standard and RGB layouts, whose rows are stored as they are.
std::optional<Bytes> sunRaster(std::string_view h) {
  if (h.size() < 32 || be32(h, 0) != 0x59a66a95) return std::nullopt;
  const std::uint32_t type = be32(h, 20);
  if (type != 0 && type != 1 && type != 3) return std::nullopt;
  const Bytes rowBytes = plus(times(be32(h, 4), be32(h, 12)), 7) / 8;
  return plus(32, times(be32(h, 8), rowBytes));
}

}  // namespace

std::optional<std::uint64_t> leastFileBytes(FREE_IMAGE_FORMAT format, std::string_view head) {
  switch (format) {
    case FIF_BMP:
      return bmp(head);
    case FIF_PBM:
    case FIF_PBMRAW:
    case FIF_PGM:
    case FIF_PGMRAW:
    case FIF_PPM:
    case FIF_PPMRAW:
      // The magic in `head`, not `format`, decides the layout, so one parser serves all six.
      return netpbm(head);
    case FIF_PFM:
      return pfm(head);
    case FIF_TARGA:
      return targa(head);
    case FIF_RAS:
      return sunRaster(head);
    default:
      return std::nullopt;
  }
}

}  // namespace vemo
