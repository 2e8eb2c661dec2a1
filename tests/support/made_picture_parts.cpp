/*
 * Works out which pixels of the shared test picture count as lit, and packs rows for the hand-made
 * files. The expected rows come by two ways: drawn asks a function about each pixel, while litOf
 * lets the library convert and threshold a bitmap, which colourLit uses so that the library's own
 * luminance decides for colours. Both ways give strings of '1' and '0', top row first, and split
 * grey at 127.
 */
#include "support/made_picture_parts.h"

namespace vemo::testing::made {
namespace {

// The rows of a one-bit library picture, top row first.
Lit rowsOfOneBit(FIBITMAP* oneBit) {
  // Reads the stored bits and not the palette, so index 1 is '1' whatever colour it shows.
  const unsigned width = FreeImage_GetWidth(oneBit), height = FreeImage_GetHeight(oneBit);
  Lit rows(height, std::string(width, '0'));
  for (unsigned y = 0; y < height; ++y) {
    const BYTE* line = FreeImage_GetScanLine(oneBit, static_cast<int>(height - 1 - y));
    for (unsigned x = 0; x < width; ++x)
      if ((line[x / 8] >> (7 - x % 8)) & 1) rows[y][x] = '1';
  }
  return rows;
}

}  // namespace

// A run of n bytes is stored as 257 - n and the byte, a literal stretch of n as n - 1 and its
// bytes. "AAAAB" becomes FD 'A' 00 'B'. With both lengths capped at 128, the count byte 128 is not
// produced.
std::string packBits(const std::string& in) {
  std::string out;
  for (std::size_t i = 0; i < in.size();) {
    std::size_t run = 1;
    while (i + run < in.size() && run < 128 && in[i + run] == in[i]) ++run;
    if (run >= 3) {
      u8(out, 257 - run);
      out += in[i];
      i += run;
      continue;
    }
    // The stretch ends just before the next run of three; pairs stay inside it. No such run starts
    // at i, so at least one byte is taken and the loop moves on.
    std::size_t literal = 0;
    while (i + literal < in.size() && literal < 128) {
      std::size_t repeat = 1;
      while (i + literal + repeat < in.size() && repeat < 3 && in[i + literal + repeat] == in[i + literal]) ++repeat;
      if (repeat >= 3) break;
      ++literal;
    }
    u8(out, literal - 1);
    out.append(in, i, literal);
    i += literal;
  }
  return out;
}

std::string sizeName(Size s) { return std::to_string(s.w) + "x" + std::to_string(s.h); }

std::string packedBitRows(Size s) {
  std::string rows;
  for (unsigned y = 0; y < s.h; ++y)
    for (unsigned x = 0; x < s.w; x += 8) {
      // Bits past the width stay clear: a row of 9 pixels takes two bytes, the second with one
      // pixel in its top bit.
      unsigned byte = 0;
      for (unsigned k = 0; k < 8 && x + k < s.w; ++k)
        if (bitAt(x + k, y)) byte |= 0x80u >> k;
      u8(rows, byte);
    }
  return rows;
}

Lit drawn(Size s, const std::function<bool(unsigned, unsigned)>& lit) {
  Lit rows(s.h, std::string(s.w, '0'));
  for (unsigned y = 0; y < s.h; ++y)
    for (unsigned x = 0; x < s.w; ++x)
      if (lit(x, y)) rows[y][x] = '1';
  return rows;
}

Lit litOf(FIBITMAP* picture) {
  FIBITMAP* standard = nullptr;
  switch (FreeImage_GetImageType(picture)) {
    case FIT_BITMAP:
      // Cloned so that `standard` is a bitmap of its own in each case and can be unloaded below
      // without touching the caller's picture.
      standard = FreeImage_Clone(picture);
      break;
    case FIT_UINT16:
      standard = FreeImage_ConvertTo8Bits(picture);
      break;
    case FIT_RGB16:
      standard = FreeImage_ConvertTo24Bits(picture);
      break;
    case FIT_RGBA16:
      standard = FreeImage_ConvertTo32Bits(picture);
      break;
    default:
      return {};
  }
  // The library makes values of 127 and up lit. A failed conversion or threshold ends in empty
  // rows.
  FIBITMAP* oneBit = standard ? FreeImage_Threshold(standard, 127) : nullptr;
  Lit rows = oneBit ? rowsOfOneBit(oneBit) : Lit{};
  if (oneBit) FreeImage_Unload(oneBit);
  if (standard) FreeImage_Unload(standard);
  return rows;
}

Lit colourLit(Size s, const std::function<std::uint32_t(unsigned, unsigned)>& pixel) {
  FIBITMAP* picture = FreeImage_Allocate(static_cast<int>(s.w), static_cast<int>(s.h), 24);
  for (unsigned y = 0; y < s.h; ++y) {
    BYTE* line = FreeImage_GetScanLine(picture, static_cast<int>(s.h - 1 - y));
    for (unsigned x = 0; x < s.w; ++x) {
      const std::uint32_t c = pixel(x, y);
      line[3 * x + FI_RGBA_RED] = static_cast<BYTE>(c >> 16);
      line[3 * x + FI_RGBA_GREEN] = static_cast<BYTE>(c >> 8);
      line[3 * x + FI_RGBA_BLUE] = static_cast<BYTE>(c);
    }
  }
  Lit rows = litOf(picture);
  FreeImage_Unload(picture);
  return rows;
}

Lit rgbLit(Size s) { return colourLit(s, rgbAt); }

Lit greyLit(Size s) {
  // Same limit as in litOf. Grey 127 is lit here but not in bitsLit, since bitAt starts at 128.
  return drawn(s, [](unsigned x, unsigned y) { return greyAt(x, y) >= 127; });
}

Lit levelsLit(Size s) {  // 16 grey levels shown as level * 17
  // Level 7 gives 119 and is dark, level 8 gives 136 and is lit.
  return drawn(s, [](unsigned x, unsigned y) { return levelAt(x, y) * 17 >= 127; });
}

Lit bitsLit(Size s, bool setIsLit) {
  return drawn(s, [setIsLit](unsigned x, unsigned y) { return bitAt(x, y) == setIsLit; });
}

}  // namespace vemo::testing::made
