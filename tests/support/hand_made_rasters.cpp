// Files of the raster formats written byte by byte: PNM, BMP, PCX, SGI, Sun
// raster and TGA, in the codings and depths the library saves none of.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

#include "support/made_picture_parts.h"
#include "system/quiet_output.h"

namespace vemo::testing::made {

// ---------------------------------------------------------------- PNM by hand

// With comments, ragged spacing, maxval 15, 255 and 65535. A 1 of P1 and P4
// is black: the library stores it as 0, so the light pixels are lit.
void pnmByHand(std::vector<MadePicture>& out, FREE_IMAGE_FORMAT format) {
  // One call serves one format: each size adds a picture only in the block that tests for
  // `format`, and a format outside these six adds nothing. The text and the raw coding are built
  // from the same sample functions, so both must show the same picture.
  for (Size s : kSizes) {
    const std::string dimensions = std::to_string(s.w) + " " + std::to_string(s.h);
    if (format == FIF_PBM) {
      std::string p1 = "P1\n# a comment\n" + dimensions + "\n";
      for (unsigned y = 0; y < s.h; ++y) {
        for (unsigned x = 0; x < s.w; ++x) p1 += bitAt(x, y) ? "1 " : "0 ";
        p1 += "\n";
      }
      out.push_back({"PBM_P1_" + sizeName(s), format, "pbm", p1, s.w, s.h, bitsLit(s, false)});
    }
    if (format == FIF_PBMRAW) {
      // P4 has a single newline between the dimensions and the packed rows. Anything more there
      // would be read as pixels.
      const std::string p4 = "P4\n" + dimensions + "\n" + packedBitRows(s);
      out.push_back({"PBM_P4_" + sizeName(s), format, "pbm", p4, s.w, s.h, bitsLit(s, false)});
    }
    if (format == FIF_PGM || format == FIF_PGMRAW)
      for (unsigned maxval : {15u, 255u, 65535u}) {
        // The text and the raw file are filled side by side in one loop, and only the one that
        // `format` asks for is kept. P2 carries a comment between the dimensions and maxval; P5
        // has its whole header on one line.
        std::string p2 = "P2\n" + dimensions + "\n# comment\n" + std::to_string(maxval) + "\n";
        std::string p5 = "P5 " + dimensions + " " + std::to_string(maxval) + "\n";
        for (unsigned y = 0; y < s.h; ++y)
          for (unsigned x = 0; x < s.w; ++x) {
            // Multiplying by 257 repeats the grey in both bytes and takes 255 to 65535 exactly:
            // grey 200 becomes 51400, or 0xC8C8. The high byte is still the 8-bit grey, which is
            // why `greyLit` answers for maxval 255 and 65535 alike.
            const unsigned v = maxval == 15 ? levelAt(x, y) : maxval == 255 ? greyAt(x, y) : greyAt(x, y) * 257u;
            p2 += std::to_string(v) + (x + 1 == s.w ? "\n" : " ");
            // A raw sample takes two bytes, high byte first, as soon as maxval exceeds 255, and
            // one byte otherwise.
            maxval > 255 ? be16(p5, v) : u8(p5, v);
          }
        const Lit lit = maxval == 15 ? levelsLit(s) : greyLit(s);
        const std::string suffix = "_max" + std::to_string(maxval) + "_" + sizeName(s);
        if (format == FIF_PGM) out.push_back({"PGM_P2" + suffix, format, "pgm", p2, s.w, s.h, lit});
        if (format == FIF_PGMRAW) out.push_back({"PGM_P5" + suffix, format, "pgm", p5, s.w, s.h, lit});
      }
    if (format == FIF_PPM || format == FIF_PPMRAW) {
      std::string p3 = "P3\n" + dimensions + "\n255\n", p6 = "P6\n" + dimensions + "\n255\n";
      for (unsigned y = 0; y < s.h; ++y)
        for (unsigned x = 0; x < s.w; ++x) {
          p3 += std::to_string(redAt(x, y)) + " " + std::to_string(greenAt(x, y)) + " " + std::to_string(blueAt(x, y)) +
                "\n";
          u8(p6, redAt(x, y)), u8(p6, greenAt(x, y)), u8(p6, blueAt(x, y));
        }
      if (format == FIF_PPM) out.push_back({"PPM_P3_" + sizeName(s), format, "ppm", p3, s.w, s.h, rgbLit(s)});
      if (format == FIF_PPMRAW) out.push_back({"PPM_P6_" + sizeName(s), format, "ppm", p6, s.w, s.h, rgbLit(s)});
    }
  }
}

// ---------------------------------------------------------------- BMP by hand

// RLE8, RLE4, the OS/2 header, top-down rows, 5-6-5 bit fields.
void bmpByHand(std::vector<MadePicture>& out) {
  enum Kind { kRle8, kRle4, kOs2, kTopDown, kBitFields };
  // Indexed by `Kind`, so the order must follow the enum.
  const char* names[] = {"rle8", "rle4", "os2_8bit", "topdown_24bit", "bitfields565"};
  for (Kind kind : {kRle8, kRle4, kOs2, kTopDown, kBitFields})
    for (Size s : kSizes) {
      const unsigned bpp = kind == kRle4 ? 4 : kind == kTopDown ? 24 : kind == kBitFields ? 16 : 8;
      const unsigned colours = bpp == 8 ? 256 : bpp == 4 ? 16 : 0;
      // Rows are padded to a multiple of four bytes: 10 pixels of 24 bits need 30 bytes and get
      // (240 + 31) / 32 * 4 = 32. The run-length kinds don't use the stride, since their rows end
      // with a code instead.
      const unsigned stride = (s.w * bpp + 31) / 32 * 4;
      std::string pixels;
      for (unsigned r = 0; r < s.h; ++r) {
        // `r` counts rows as the file stores them, `y` rows from the top of the picture. BMP
        // stores the bottom row first unless the height is negative.
        const unsigned y = kind == kTopDown ? r : s.h - 1 - r;
        if (kind == kRle8 || kind == kRle4) {
          for (unsigned x = 0; x < s.w;) {
            if (kind == kRle8) {
              // A run is a count and a value. The count stops at 255 to fit its byte and is never
              // 0, because a zero count introduces the end codes written after the row. A lone
              // pixel is simply a run of 1.
              unsigned run = 1;
              while (x + run < s.w && run < 255 && greyAt(x + run, y) == greyAt(x, y)) ++run;
              u8(pixels, run), u8(pixels, greyAt(x, y));
              x += run;
            } else {
              // Two pixels go into each pair, the first in the high nibble: levels 5 and 12 give
              // 02 5C. An odd last pixel gets a count of 1 and an empty low nibble, so the row
              // doesn't grow by a pixel.
              const unsigned n = std::min(2u, s.w - x);
              u8(pixels, n), u8(pixels, levelAt(x, y) << 4 | (n > 1 ? levelAt(x + 1, y) : 0));
              x += n;
            }
          }
          u8(pixels, 0), u8(pixels, r + 1 == s.h ? 1 : 0);  // end of line, end of picture
          continue;
        }
        std::string row(stride, '\0');
        for (unsigned x = 0; x < s.w; ++x) {
          if (bpp == 8) {
            row[x] = static_cast<char>(greyAt(x, y));
          } else if (bpp == 24) {
            row[3 * x] = static_cast<char>(blueAt(x, y)), row[3 * x + 1] = static_cast<char>(greenAt(x, y));
            row[3 * x + 2] = static_cast<char>(redAt(x, y));
          } else {
            // Red keeps its top 5 bits, green 6 and blue 5, in the places named by the three masks
            // written after the header. The 16-bit value is stored low byte first.
            const unsigned v = (redAt(x, y) >> 3) << 11 | (greenAt(x, y) >> 2) << 5 | blueAt(x, y) >> 3;
            row[2 * x] = static_cast<char>(v & 0xFF), row[2 * x + 1] = static_cast<char>(v >> 8);
          }
        }
        pixels += row;
      }
      const bool os2 = kind == kOs2;
      const unsigned headerSize = os2 ? 12 : 40;
      // The three masks of the bit-field kind lie between header and pixels, just where a palette
      // would, so their 12 bytes count towards the pixel offset: 14 + 40 + 12 = 66. The OS/2 kind
      // has palette entries of 3 bytes, giving 14 + 12 + 768 = 794.
      const unsigned paletteBytes = colours * (os2 ? 3 : 4) + (kind == kBitFields ? 12 : 0);
      std::string f = "BM";
      le32(f, 14 + headerSize + paletteBytes + static_cast<unsigned>(pixels.size()));
      le32(f, 0), le32(f, 14 + headerSize + paletteBytes), le32(f, headerSize);
      if (os2) {
        le16(f, s.w), le16(f, s.h), le16(f, 1), le16(f, bpp);
      } else {
        // The negative height is what tells a reader that the rows run from the top down; it must
        // agree with the choice of `y` above.
        le32(f, s.w), le32(f, kind == kTopDown ? static_cast<std::uint32_t>(-static_cast<int>(s.h)) : s.h);
        le16(f, 1), le16(f, bpp);
        // Compression codes of the format: 1 for RLE8, 2 for RLE4, 3 for bit fields, 0 for plain
        // rows.
        le32(f, kind == kRle8 ? 1 : kind == kRle4 ? 2 : kind == kBitFields ? 3 : 0);
        le32(f, static_cast<unsigned>(pixels.size())), le32(f, 2835), le32(f, 2835), le32(f, colours), le32(f, 0);
      }
      for (unsigned i = 0; i < colours; ++i) {
        // 16 levels are spread over the full range, 15 * 17 = 255, while 256 entries map each
        // index to the same grey.
        const unsigned v = colours == 16 ? i * 17 : i;
        u8(f, v), u8(f, v), u8(f, v);
        if (!os2) u8(f, 0);
      }
      if (kind == kBitFields) le32(f, 0xF800), le32(f, 0x07E0), le32(f, 0x001F);
      f += pixels;
      Lit lit;
      if (bpp == 8) lit = greyLit(s);
      if (bpp == 4) lit = levelsLit(s);
      if (bpp == 24) lit = rgbLit(s);
      if (bpp == 16) {
        // The library widens 5 and 6 bits its own way: its 5-6-5 picture in
        // memory says what the threshold makes of them.
        FIBITMAP* picture =
            FreeImage_Allocate(static_cast<int>(s.w), static_cast<int>(s.h), 16, 0xF800, 0x07E0, 0x001F);
        for (unsigned y = 0; y < s.h; ++y)
          for (unsigned x = 0; x < s.w; ++x)
            reinterpret_cast<WORD*>(FreeImage_GetScanLine(picture, static_cast<int>(s.h - 1 - y)))[x] =
                static_cast<WORD>((redAt(x, y) >> 3) << 11 | (greenAt(x, y) >> 2) << 5 | blueAt(x, y) >> 3);
        // Taken before the unload, which frees the pixels it is computed from.
        lit = litOf(picture);
        FreeImage_Unload(picture);
      }
      out.push_back({std::string("BMP_") + names[kind] + "_" + sizeName(s), FIF_BMP, "bmp", f, s.w, s.h, lit});
    }
}

// ---------------------------------------------------------------- PCX, SGI, Sun raster, TGA by hand

std::string pcxRunLength(const std::string& line) {
  // Turns the bytes into PCX codes: 5 5 5 becomes C3 05, a single 0x10 stays as it is, and a
  // single 0xC8 becomes C1 C8. The count has six bits, so a run ends at 63 and a longer one
  // continues in a new code.
  std::string out;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t run = 1;
    while (i + run < line.size() && run < 63 && line[i + run] == line[i]) ++run;
    const auto c = static_cast<unsigned char>(line[i]);
    // A byte with both top bits set would be read as a count, so it needs a count before it even
    // when it stands alone.
    if (run > 1 || c >= 0xC0) u8(out, 0xC0 | run);
    u8(out, c);
    i += run;
  }
  return out;
}

// One bit, four planes of one bit (16 levels), 8 bits with the palette at
// the end, three planes of 8 bits; run-length coded. (The library reads no
// PCX of one pixel's width, and drops the last pixel of the rows of four
// planes of odd width: those are made of even widths.)
void pcxByHand(std::vector<MadePicture>& out) {
  struct Kind {
    const char* name;
    unsigned bitsPerPlane, planes;
  };
  for (Kind k : {Kind{"1bit", 1, 1}, Kind{"4planes", 1, 4}, Kind{"8bit", 8, 1}, Kind{"24bit", 8, 3}})
    for (Size s : k.planes == 4 ? std::vector<Size>{{10, 5}, {36, 9}} : kSizes) {
      if (s.w == 1) continue;
      unsigned bytesPerLine = (s.w * k.bitsPerPlane + 7) / 8;
      // PCX wants an even number of bytes per line and plane: 17 pixels of one bit need 3 bytes
      // and get 4. The padding stays zero and is coded with the rest.
      bytesPerLine += bytesPerLine % 2;
      std::string f;
      u8(f, 10), u8(f, 5), u8(f, 1), u8(f, k.bitsPerPlane);
      // The window names the first and last pixel, both included, hence the minus one.
      le16(f, 0), le16(f, 0), le16(f, s.w - 1), le16(f, s.h - 1), le16(f, 72), le16(f, 72);
      for (unsigned i = 0; i < 16; ++i) {  // 16 greys; black and white for one bit
        const unsigned v = k.planes == 1 && k.bitsPerPlane == 1 ? (i ? 255 : 0) : i * 17;
        u8(f, v), u8(f, v), u8(f, v);
      }
      u8(f, 0), u8(f, k.planes), le16(f, bytesPerLine), le16(f, 1), le16(f, 0), le16(f, 0);
      // Fills the header up to its fixed 128 bytes; 74 are written before this. The pixel data
      // starts right after it.
      f.append(54, '\0');
      for (unsigned y = 0; y < s.h; ++y) {
        std::string scan;
        // A row is stored plane after plane. With four planes, plane `p` holds bit `p` of the
        // level, so level 5 sets the pixel's bit in planes 0 and 2. With three, the planes are
        // red, green and blue.
        for (unsigned p = 0; p < k.planes; ++p) {
          std::string line(bytesPerLine, '\0');
          for (unsigned x = 0; x < s.w; ++x) {
            if (k.bitsPerPlane == 1) {
              if (k.planes == 1 ? bitAt(x, y) : (levelAt(x, y) >> p) & 1)
                line[x / 8] |= static_cast<char>(0x80 >> (x % 8));
            } else {
              line[x] = static_cast<char>(k.planes == 1 ? greyAt(x, y)
                                          : p == 0      ? redAt(x, y)
                                          : p == 1      ? greenAt(x, y)
                                                        : blueAt(x, y));
            }
          }
          scan += line;
        }
        // The planes of a row are coded together, so a run may pass from one plane into the next,
        // but none passes into the next row.
        f += pcxRunLength(scan);
      }
      if (k.bitsPerPlane == 8 && k.planes == 1) {
        // The byte 12 announces the 768 palette bytes that end the file. The palette maps each
        // index to the same grey, so the stored byte is the grey itself.
        u8(f, 12);
        for (unsigned i = 0; i < 256; ++i) u8(f, i), u8(f, i), u8(f, i);
      }
      const Lit lit = k.planes == 3         ? rgbLit(s)
                      : k.planes == 4       ? levelsLit(s)
                      : k.bitsPerPlane == 1 ? bitsLit(s)
                                            : greyLit(s);
      out.push_back({std::string("PCX_") + k.name + "_" + sizeName(s) + "_rle", FIF_PCX, "pcx", f, s.w, s.h, lit});
    }
}

// Codes one row of one channel. A count with the top bit clear repeats the next value, one with it
// set copies that many values: 7 7 7 4 9 becomes 03 07 82 04 09 00. Seven bits hold the count,
// hence the limit of 127 for both.
std::string sgiRunLength(const std::vector<unsigned>& values) {
  std::string out;
  for (std::size_t i = 0; i < values.size();) {
    std::size_t run = 1;
    while (i + run < values.size() && run < 127 && values[i + run] == values[i]) ++run;
    if (run >= 2) {
      u8(out, run), u8(out, values[i]);
      i += run;
      continue;
    }
    std::size_t literal = 1;
    // The literal stretch stops before a value that equals its successor, leaving that pair to the
    // next run: 4 9 9 gives 81 04, then 02 09.
    while (i + literal < values.size() && literal < 127 &&
           !(i + literal + 1 < values.size() && values[i + literal + 1] == values[i + literal]))
      ++literal;
    u8(out, 0x80 | literal);
    for (std::size_t k = 0; k < literal; ++k) u8(out, values[i + k]);
    i += literal;
  }
  // A zero count ends the row, so an empty row still yields one byte.
  u8(out, 0);
  return out;
}

// Grey, colour and colour with alpha; verbatim and run-length coded. (The
// library reads no SGI of two bytes a channel.)
void sgiByHand(std::vector<MadePicture>& out) {
  for (unsigned channels : {1u, 3u, 4u})
    for (bool runLength : {false, true})
      for (Size s : kSizes) {
        std::string f;
        // The dimension field is 2 for a single channel and 3 when there are several; the byte
        // before it says one byte per channel.
        be16(f, 474), u8(f, runLength), u8(f, 1), be16(f, channels == 1 ? 2 : 3), be16(f, s.w), be16(f, s.h);
        be16(f, channels), be32(f, 0), be32(f, 255), be32(f, 0);
        std::string title = "board";
        title.resize(80, '\0');
        f += title;
        // Brings the header to its fixed 512 bytes, where the tables or the verbatim rows begin.
        be32(f, 0), f.append(404, '\0');
        // Alpha runs from 200 to 249 across the columns. The expected result is `rgbLit` with and
        // without it, so alpha must not change which pixels are lit.
        const auto sample = [channels](unsigned c, unsigned x, unsigned y) -> unsigned {
          return c == 0   ? (channels == 1 ? greyAt(x, y) : redAt(x, y))
                 : c == 1 ? greenAt(x, y)
                 : c == 2 ? blueAt(x, y)
                          : 200 + x % 50;
        };
        // Rows bottom first, channel after channel.
        const std::size_t tables = f.size();
        // Room for two tables of 32-bit entries, first every row's offset, then every row's
        // length. It is reserved before any row is added because the offsets count from the start
        // of the file: 3 channels of height 5 take 120 bytes, so the first row lies at 632.
        if (runLength) f.append(std::size_t{s.h} * channels * 8, '\0');
        for (unsigned c = 0; c < channels; ++c)
          for (unsigned r = 0; r < s.h; ++r) {
            std::vector<unsigned> row;
            for (unsigned x = 0; x < s.w; ++x) row.push_back(sample(c, x, s.h - 1 - r));
            if (!runLength) {
              for (unsigned v : row) u8(f, v);
              continue;
            }
            const std::string line = sgiRunLength(row);
            // Entries go by channel, then by row from the bottom: for height 5, row 2 of channel 1
            // is entry 7, with its offset at 512 + 28 and its length at 512 + 60 + 28.
            const std::size_t index = std::size_t{c} * s.h + r;
            // Has to come before the row is appended, while the file's size is still the row's
            // offset.
            putBe32(f, tables + 4 * index, static_cast<std::uint32_t>(f.size()));
            putBe32(f, tables + 4 * (std::size_t{s.h} * channels + index), static_cast<std::uint32_t>(line.size()));
            f += line;
          }
        out.push_back(
            {"SGI_" + std::to_string(channels) + "channels_" + sizeName(s) + (runLength ? "_rle" : "_verbatim"),
             FIF_SGI, "sgi", f, s.w, s.h, channels == 1 ? greyLit(s) : rgbLit(s)});
      }
}

// Byte coding with 0x80 as the escape: 7 7 7 7 becomes 80 03 07. The count is stored less one, so
// a run of 256 still fits its byte.
std::string sunRunLength(const std::string& in) {
  std::string out;
  for (std::size_t i = 0; i < in.size();) {
    std::size_t run = 1;
    while (i + run < in.size() && run < 256 && in[i + run] == in[i]) ++run;
    const auto c = static_cast<unsigned char>(in[i]);
    // A run of two is cheaper as plain bytes than as a three-byte code. The value 0x80 is escaped
    // at any length, since a plain one would be taken for the start of a code; two of them give 80
    // 01 80.
    if (run >= 3 || c == 0x80) {
      u8(out, 0x80);
      if (run == 1) {
        u8(out, 0);  // a single 0x80
      } else {
        u8(out, run - 1), u8(out, c);
      }
    } else {
      out.append(run, static_cast<char>(c));
    }
    i += run;
  }
  return out;
}

// Sun raster of `depth` bits (8 bits: grey, or 16 levels through a colour
// map of 16), of file type 1 (standard), 2 (byte-encoded) or 3 (RGB order).
MadePicture sunRaster(unsigned depth, unsigned mapEntries, unsigned type, Size s) {
  // Rows are padded to 16 bits: 5 pixels of 24 bits need 15 bytes and get 16.
  const unsigned rowBytes = (s.w * depth + 15) / 16 * 2;
  std::string data;
  for (unsigned y = 0; y < s.h; ++y) {
    std::string row(rowBytes, '\0');
    for (unsigned x = 0; x < s.w; ++x) {
      if (depth == 1) {
        if (bitAt(x, y)) row[x / 8] |= static_cast<char>(0x80 >> (x % 8));
      } else if (depth == 8) {
        row[x] = static_cast<char>(mapEntries ? levelAt(x, y) : greyAt(x, y));
      } else {
        const unsigned bytes = depth / 8;
        // A 32-bit pixel begins with a padding byte, left zero here, so its colours start one byte
        // later. They lie blue first in types 1 and 2, red first in type 3.
        char* p = &row[x * bytes + (bytes == 4 ? 1 : 0)];
        const bool rgb = type == 3;
        p[0] = static_cast<char>(rgb ? redAt(x, y) : blueAt(x, y)), p[1] = static_cast<char>(greenAt(x, y));
        p[2] = static_cast<char>(rgb ? blueAt(x, y) : redAt(x, y));
      }
    }
    data += row;
  }
  // The coding runs over all rows at once, padding included, so a run may cross a row's end. The
  // length in the header is that of the coded bytes.
  const std::string body = type == 2 ? sunRunLength(data) : data;
  std::string f;
  be32(f, 0x59a66a95), be32(f, s.w), be32(f, s.h), be32(f, depth), be32(f, static_cast<std::uint32_t>(body.size()));
  be32(f, type), be32(f, mapEntries ? 1 : 0), be32(f, 3 * mapEntries);
  // The map holds all reds, then all greens, then all blues, which are equal here because the 16
  // entries are greys. Without a map nothing is written.
  for (unsigned c = 0; c < 3; ++c)
    for (unsigned i = 0; i < mapEntries; ++i) u8(f, i * 17);
  f += body;
  const Lit lit = depth == 1 ? bitsLit(s) : depth == 8 ? (mapEntries ? levelsLit(s) : greyLit(s)) : rgbLit(s);
  const std::string name = "RAS_" + std::to_string(depth) + "bit" + (mapEntries ? "_map16" : "") + "_type" +
                           std::to_string(type) + "_" + sizeName(s);
  return {name, FIF_RAS, "ras", f, s.w, s.h, lit};
}

// (The library reads no Sun raster with a map of 256 colours.)
void sunByHand(std::vector<MadePicture>& out) {
  for (unsigned depth : {1u, 8u, 24u, 32u})
    for (unsigned mapEntries : {0u, 16u})
      for (unsigned type : {1u, 2u, 3u})
        for (Size s : kSizes) {
          // Red-first order matters only to 24 and 32 bits, and a map only to 8 bits. An even
          // width thus gives 12 pictures, an odd one 9, as 32 bits are left out there.
          if ((type == 3 && depth < 24) || (mapEntries && depth != 8) || (depth == 32 && s.w % 2)) continue;
          out.push_back(sunRaster(depth, mapEntries, type, s));
        }
}

// Grey (types 3 and 11, run-length), palette (type 1), colour (type 2),
// rows bottom-up and top-down, with the footer.
void targaByHand(std::vector<MadePicture>& out) {
  for (unsigned type : {1u, 2u, 3u, 11u})
    for (bool topDown : {false, true})
      for (Size s : kSizes) {
        const bool palette = type == 1;
        const unsigned bpp = type == 2 ? 24 : 8;
        std::string f;
        u8(f, 0), u8(f, palette), u8(f, type), le16(f, 0), le16(f, palette ? 256 : 0), u8(f, palette ? 24 : 0);
        // Bit 0x20 of the last header byte says that the first stored row is the top one, and must
        // agree with the choice of `y` below.
        le16(f, 0), le16(f, 0), le16(f, s.w), le16(f, s.h), u8(f, bpp), u8(f, topDown ? 0x20 : 0);
        // The palette maps each index to the same grey, so types 1, 3 and 11 store the same pixel
        // values and share `greyLit`.
        if (palette)
          for (unsigned i = 0; i < 256; ++i) u8(f, i), u8(f, i), u8(f, i);
        std::string pixels;
        for (unsigned r = 0; r < s.h; ++r) {
          const unsigned y = topDown ? r : s.h - 1 - r;
          for (unsigned x = 0; x < s.w; ++x) {
            if (bpp == 8)
              u8(pixels, greyAt(x, y));
            else
              u8(pixels, blueAt(x, y)), u8(pixels, greenAt(x, y)), u8(pixels, redAt(x, y));
          }
        }
        // Type 11 has one byte per pixel, so an index into `pixels` is a multiple of the width
        // exactly where a row starts. The modulo tests below rely on that.
        if (type == 11) {  // runs of repeats and raw stretches, none across a row's end
          std::string packets;
          for (std::size_t i = 0; i < pixels.size();) {
            std::size_t run = 1;
            while (i + run < pixels.size() && run < 128 && pixels[i + run] == pixels[i] && (i + run) % s.w != 0) ++run;
            if (run >= 2) {
              // The count is stored less one in seven bits, and the top bit marks a repeat: a run
              // of 5 gives 84, the longest, 128, gives FF.
              u8(packets, 0x80 | (run - 1));
              packets += pixels[i];
              i += run;
              continue;
            }
            std::size_t literal = 1;
            // A raw stretch ends at the row's end, at 128 pixels, or before a value that equals
            // its successor. That last test may look into the next row, which merely ends the
            // stretch sooner.
            while (i + literal < pixels.size() && literal < 128 && (i + literal) % s.w != 0 &&
                   !(i + literal + 1 < pixels.size() && pixels[i + literal + 1] == pixels[i + literal]))
              ++literal;
            u8(packets, literal - 1);
            packets.append(pixels, i, literal);
            i += literal;
          }
          pixels = packets;
        }
        f += pixels;
        // The length is given because the text starts with zero bytes and would otherwise count as
        // empty. The 26 bytes are two zero offsets of four bytes, the 16-letter signature, the dot
        // and the closing zero.
        f += std::string("\0\0\0\0\0\0\0\0TRUEVISION-XFILE.\0", 26);
        out.push_back({"TARGA_type" + std::to_string(type) + (topDown ? "_topdown_" : "_bottomup_") + sizeName(s),
                       FIF_TARGA, "tga", f, s.w, s.h, bpp == 8 ? greyLit(s) : rgbLit(s)});
      }
}

}  // namespace vemo::testing::made
