// The pieces the picture makers share: bytes in either order, the one
// picture every made file shows, and what the threshold makes of it.
#pragma once

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/picture_makers.h"

namespace vemo::testing::made {

inline void u8(std::string& s, unsigned v) { s += static_cast<char>(v & 0xFF); }
inline void le16(std::string& s, unsigned v) { u8(s, v), u8(s, v >> 8); }
inline void le32(std::string& s, std::uint32_t v) { le16(s, v & 0xFFFF), le16(s, v >> 16); }
inline void be16(std::string& s, unsigned v) { u8(s, v >> 8), u8(s, v); }
inline void be32(std::string& s, std::uint32_t v) { be16(s, v >> 16), be16(s, v & 0xFFFF); }
inline void putBe32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// PackBits, as IFF (ByteRun1) and PICT store rows: runs of three or more
// as one byte, the rest as literal stretches.
std::string packBits(const std::string& in);

// Every file shows the same picture: grey values that run through the whole
// range (many on both sides of the threshold), colours of their own in each
// channel, bits lit where the grey is light.
inline unsigned char greyAt(unsigned x, unsigned y) {
  return static_cast<unsigned char>(x * 47 + y * 89 + ((x * y) & 7) * 17);
}
inline unsigned char redAt(unsigned x, unsigned y) { return static_cast<unsigned char>(x * 29 + y * 7); }
inline unsigned char greenAt(unsigned x, unsigned y) { return static_cast<unsigned char>(y * 53 + 3 * x); }
inline unsigned char blueAt(unsigned x, unsigned y) { return greyAt(x, y) ^ 0x5A; }
inline bool bitAt(unsigned x, unsigned y) { return greyAt(x, y) >= 128; }
inline unsigned char levelAt(unsigned x, unsigned y) { return greyAt(x, y) >> 4; }  // 16 levels
inline std::uint32_t rgbAt(unsigned x, unsigned y) {
  return std::uint32_t{redAt(x, y)} << 16 | std::uint32_t{greenAt(x, y)} << 8 | blueAt(x, y);
}

struct Size {
  unsigned w, h;
};
inline const std::vector<Size> kSizes = {{1, 1}, {9, 5}, {35, 9}};
inline constexpr Size kBlockCodecSize{64, 40};  // for the codings that work in blocks

std::string sizeName(Size s);
// The rows of bitAt, top row first, eight pixels a byte with the first in
// the top bit, each row in whole bytes (PBM P4, WBMP).
std::string packedBitRows(Size s);

using Lit = std::vector<std::string>;

Lit drawn(Size s, const std::function<bool(unsigned, unsigned)>& lit);
// What the threshold makes of a picture in memory: the library's own
// luminance of colours and palettes, the stored bits of one-bit pictures,
// the top byte of 16-bit samples. Empty for samples that the reading scales
// (floating point, 32-bit integers, ...).
Lit litOf(FIBITMAP* picture);
// The picture's rows as drawn by `pixel(x, y)` (0xRRGGBB), thresholded by
// the library's luminance.
Lit colourLit(Size s, const std::function<std::uint32_t(unsigned, unsigned)>& pixel);
Lit rgbLit(Size s);
Lit greyLit(Size s);
Lit levelsLit(Size s);  // 16 grey levels shown as level * 17
Lit bitsLit(Size s, bool setIsLit = true);

// The files written byte by byte, format by format, added to `out`.
void pnmByHand(std::vector<MadePicture>& out, FREE_IMAGE_FORMAT format);
void bmpByHand(std::vector<MadePicture>& out);
void pcxByHand(std::vector<MadePicture>& out);
void sgiByHand(std::vector<MadePicture>& out);
void sunByHand(std::vector<MadePicture>& out);
void targaByHand(std::vector<MadePicture>& out);
void wbmpByHand(std::vector<MadePicture>& out);
void xbmByHand(std::vector<MadePicture>& out);
void xpmByHand(std::vector<MadePicture>& out);
void gifByHand(std::vector<MadePicture>& out);
void cutByHand(std::vector<MadePicture>& out);
void iffByHand(std::vector<MadePicture>& out);
void koalaByHand(std::vector<MadePicture>& out);
void ddsByHand(std::vector<MadePicture>& out);
void pictByHand(std::vector<MadePicture>& out);
void hdrByHand(std::vector<MadePicture>& out);
void pcdByHand(std::vector<MadePicture>& out);
void rawByHand(std::vector<MadePicture>& out);
void mngByHand(std::vector<MadePicture>& out);

// The library's own PNG files of the picture, at every size.
std::vector<MadePicture> librarySavedPngs();

// A Sun raster of `depth` bits, `mapEntries` colour-map entries and coding
// `type`; a GIF's header and its LZW data of 8-bit indices.
MadePicture sunRaster(unsigned depth, unsigned mapEntries, unsigned type, Size s);
std::string gifHead(const char* version, Size s);
std::string gifData(const std::vector<unsigned char>& indices);

}  // namespace vemo::testing::made
