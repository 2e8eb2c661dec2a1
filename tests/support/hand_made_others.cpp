// Files of the other formats the library reads and cannot save, written
// byte by byte: WBMP, XBM, XPM, GIF, CUT, IFF, Koala, DDS, PICT, HDR, Photo
// CD, raw camera data and MNG.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

#include "support/made_picture_parts.h"
#include "system/quiet_output.h"

namespace vemo::testing::made {

// ---------------------------------------------------------------- WBMP, XBM, XPM, GIF, CUT by hand

std::string wbmpNumber(unsigned v) {
  std::string groups;
  do {
    groups += static_cast<char>(v & 0x7F);
    v >>= 7;
  } while (v);
  std::string out;
  for (std::size_t i = groups.size(); i-- > 0;) u8(out, static_cast<unsigned char>(groups[i]) | (i ? 0x80 : 0));
  return out;
}

void wbmpByHand(std::vector<MadePicture>& out) {
  std::vector<Size> sizes = kSizes;
  sizes.push_back({130, 3});  // a width of two bytes
  for (Size s : sizes) {
    std::string f;
    u8(f, 0), u8(f, 0);
    f += wbmpNumber(s.w) + wbmpNumber(s.h) + packedBitRows(s);
    out.push_back({"WBMP_" + sizeName(s), FIF_WBMP, "wbmp", f, s.w, s.h, bitsLit(s)});
  }
}

// Three ways of writing the header: plain, with a hot spot, unsigned char.
// A set bit is black, stored as 0 by the library: the light pixels are lit.
void xbmByHand(std::vector<MadePicture>& out) {
  for (unsigned style : {0u, 1u, 2u})
    for (Size s : kSizes) {
      std::string f =
          "#define board_width " + std::to_string(s.w) + "\n#define board_height " + std::to_string(s.h) + "\n";
      if (style == 1) f += "#define board_x_hot 0\n#define board_y_hot 0\n";
      f += style == 2 ? "static unsigned char board_bits[] = {\n" : "static char board_bits[] = {\n";
      const unsigned total = (s.w + 7) / 8 * s.h;
      unsigned written = 0;
      for (unsigned y = 0; y < s.h; ++y)
        for (unsigned x = 0; x < s.w; x += 8) {
          unsigned byte = 0;  // least significant bit first
          for (unsigned k = 0; k < 8 && x + k < s.w; ++k)
            if (bitAt(x + k, y)) byte |= 1u << k;
          char text[8];
          std::snprintf(text, sizeof text, "0x%02x", byte);
          f += text;
          ++written;
          f += written == total ? "" : written % 12 == 0 ? ",\n" : ", ";
        }
      f += " };\n";
      out.push_back(
          {"XBM_style" + std::to_string(style) + "_" + sizeName(s), FIF_XBM, "xbm", f, s.w, s.h, bitsLit(s, false)});
    }
}

// 16 greys, named and in hexadecimal, one and two characters a pixel.
void xpmByHand(std::vector<MadePicture>& out) {
  for (unsigned charsPerPixel : {1u, 2u})
    for (Size s : kSizes) {
      std::string f = "/* XPM */\nstatic char *board[] = {\n/* columns rows colors chars-per-pixel */\n\"" +
                      std::to_string(s.w) + " " + std::to_string(s.h) + " 16 " + std::to_string(charsPerPixel) +
                      "\",\n";
      const auto code = [charsPerPixel](unsigned i) {
        std::string c(1, static_cast<char>('a' + i));
        if (charsPerPixel == 2) c += static_cast<char>('A' + (i * 7) % 16);
        return c;
      };
      for (unsigned i = 0; i < 16; ++i) {
        char line[64];
        if (i == 0 || i == 15)
          std::snprintf(line, sizeof line, "\"%s c %s\",\n", code(i).c_str(), i ? "white" : "black");
        else
          std::snprintf(line, sizeof line, "\"%s c #%02X%02X%02X\",\n", code(i).c_str(), i * 17, i * 17, i * 17);
        f += line;
      }
      f += "/* pixels */\n";
      for (unsigned y = 0; y < s.h; ++y) {
        f += "\"";
        for (unsigned x = 0; x < s.w; ++x) f += code(levelAt(x, y));
        f += y + 1 == s.h ? "\"\n};\n" : "\",\n";
      }
      out.push_back(
          {"XPM_" + std::to_string(charsPerPixel) + "chars_" + sizeName(s), FIF_XPM, "xpm", f, s.w, s.h, levelsLit(s)});
    }
}

// GIF pixel data of 8-bit indices: 9-bit codes and a clear code often enough
// that the code table never grows, so that no compression is needed.
std::string gifData(const std::vector<unsigned char>& indices) {
  std::string packed;
  unsigned long long bits = 0;
  int count = 0;
  const auto put = [&](unsigned code) {
    bits |= static_cast<unsigned long long>(code) << count;
    for (count += 9; count >= 8; count -= 8, bits >>= 8) u8(packed, bits & 0xFF);
  };
  put(256);
  unsigned sinceClear = 0;
  for (unsigned char index : indices) {
    if (sinceClear++ == 250) put(256), sinceClear = 1;
    put(index);
  }
  put(257);
  if (count > 0) u8(packed, bits & 0xFF);
  std::string out;
  u8(out, 8);
  for (std::size_t i = 0; i < packed.size(); i += 255) {
    const std::size_t length = std::min<std::size_t>(255, packed.size() - i);
    u8(out, length);
    out.append(packed, i, length);
  }
  u8(out, 0);
  return out;
}

std::string gifHead(const char* version, Size s) {
  std::string f = version;
  le16(f, s.w), le16(f, s.h), u8(f, 0xF7), u8(f, 0), u8(f, 0);
  for (unsigned i = 0; i < 256; ++i) u8(f, i), u8(f, i), u8(f, i);
  return f;
}

// GIF87a and GIF89a with a comment and graphic control; rows in order and
// interlaced. (The library misplaces the rows of interlaced pictures of
// three rows; no size here has three.)
void gifByHand(std::vector<MadePicture>& out) {
  for (bool interlaced : {false, true})
    for (bool extensions : {false, true})
      for (Size s : kSizes) {
        std::string f = gifHead(extensions ? "GIF89a" : "GIF87a", s);
        if (extensions) {
          f += std::string("\x21\xFE\x05hello\x00", 9);
          f += std::string("\x21\xF9\x04\x00\x00\x00\x00\x00", 8);
        }
        f += ',';
        le16(f, 0), le16(f, 0), le16(f, s.w), le16(f, s.h), u8(f, interlaced ? 0x40 : 0);
        std::vector<unsigned> order;
        if (interlaced) {
          for (auto [first, step] : {std::pair{0u, 8u}, {4u, 8u}, {2u, 4u}, {1u, 2u}})
            for (unsigned y = first; y < s.h; y += step) order.push_back(y);
        } else {
          for (unsigned y = 0; y < s.h; ++y) order.push_back(y);
        }
        std::vector<unsigned char> indices;
        for (unsigned y : order)
          for (unsigned x = 0; x < s.w; ++x) indices.push_back(greyAt(x, y));
        f += gifData(indices) + ";";
        out.push_back({std::string("GIF_") + (interlaced ? "interlaced_" : "plain_") + (extensions ? "89a_" : "87a_") +
                           sizeName(s),
                       FIF_GIF, "gif", f, s.w, s.h, greyLit(s)});
      }
}

// Dr. Halo CUT: each row a byte count, then run-length packets, 0 at its end.
void cutByHand(std::vector<MadePicture>& out) {
  for (Size s : kSizes) {
    std::string f;
    le16(f, s.w), le16(f, s.h), le16(f, 0);
    for (unsigned y = 0; y < s.h; ++y) {
      std::string line;
      for (unsigned x = 0; x < s.w;) {
        unsigned run = 1;
        while (x + run < s.w && run < 127 && greyAt(x + run, y) == greyAt(x, y)) ++run;
        if (run >= 2) {
          u8(line, 0x80 | run), u8(line, greyAt(x, y));
          x += run;
          continue;
        }
        unsigned literal = 1;
        while (x + literal < s.w && literal < 127 && greyAt(x + literal, y) != greyAt(x + literal - 1, y)) ++literal;
        u8(line, literal);
        for (unsigned k = 0; k < literal; ++k) u8(line, greyAt(x + k, y));
        x += literal;
      }
      u8(line, 0);
      le16(f, static_cast<unsigned>(line.size()));
      f += line;
    }
    out.push_back({"CUT_" + sizeName(s), FIF_CUT, "cut", f, s.w, s.h, greyLit(s)});
  }
}

// ---------------------------------------------------------------- IFF, KOALA, DDS, PICT by hand

// ILBM of 1, 4, 8 and 24 bit planes, verbatim and ByteRun1.
void iffByHand(std::vector<MadePicture>& out) {
  for (unsigned planes : {1u, 4u, 8u, 24u})
    for (bool packed : {false, true})
      for (Size s : kSizes) {
        const unsigned rowBytes = (s.w + 15) / 16 * 2;
        std::string body;
        for (unsigned y = 0; y < s.h; ++y)
          for (unsigned p = 0; p < planes; ++p) {
            std::string plane(rowBytes, '\0');
            for (unsigned x = 0; x < s.w; ++x) {
              const std::uint32_t v = planes == 1   ? bitAt(x, y)
                                      : planes == 4 ? levelAt(x, y)
                                      : planes == 8 ? greyAt(x, y)
                                                    : rgbAt(x, y);
              // 24 planes hold red in the lowest eight.
              const std::uint32_t ordered = planes == 24 ? (v >> 16 | (v & 0xFF00) | (v & 0xFF) << 16) : v;
              if ((ordered >> p) & 1) plane[x / 8] |= static_cast<char>(0x80 >> (x % 8));
            }
            body += packed ? packBits(plane) : plane;
          }
        std::string header;
        be16(header, s.w), be16(header, s.h), be16(header, 0), be16(header, 0), u8(header, planes), u8(header, 0);
        u8(header, packed), u8(header, 0), be16(header, 0), u8(header, 10), u8(header, 11), be16(header, s.w);
        be16(header, s.h);
        std::string form = "ILBM";
        const auto chunk = [&form](const char* id, const std::string& data) {
          form += id;
          be32(form, static_cast<std::uint32_t>(data.size()));
          form += data;
          if (data.size() % 2) form += '\0';
        };
        chunk("BMHD", header);
        if (planes <= 8) {
          std::string colours;
          const unsigned n = 1u << planes;
          for (unsigned i = 0; i < n; ++i)
            u8(colours, i * 255 / (n - 1)), u8(colours, i * 255 / (n - 1)), u8(colours, i * 255 / (n - 1));
          chunk("CMAP", colours);
        }
        chunk("BODY", body);
        std::string f = "FORM";
        be32(f, static_cast<std::uint32_t>(form.size()));
        f += form;
        const Lit lit = planes == 1 ? bitsLit(s) : planes == 4 ? levelsLit(s) : planes == 8 ? greyLit(s) : rgbLit(s);
        out.push_back({"IFF_" + std::to_string(planes) + "planes_" + sizeName(s) + (packed ? "_byterun1" : "_verbatim"),
                       FIF_IFF, "iff", f, s.w, s.h, lit});
      }
}

// Commodore 64 Koala pictures: any 10,003 bytes after the load address are
// a picture of 160 double-wide pixels in the machine's colours.
void koalaByHand(std::vector<MadePicture>& out) {
  for (unsigned variant : {0u, 1u}) {
    std::string f;
    u8(f, 0x00), u8(f, 0x60);
    for (unsigned i = 0; i < 8000; ++i) u8(f, variant == 0 ? i * 37 : (i & 1 ? 0xFF : 0x00));
    for (unsigned i = 0; i < 1000; ++i) u8(f, (i * 13 + variant) & 0xFF);
    for (unsigned i = 0; i < 1000; ++i) u8(f, (i * 7) & 0x0F);
    u8(f, variant);
    out.push_back({"KOALA_" + std::to_string(variant), FIF_KOALA, "koa", f, 320, 200, {}});
  }
}

// Uncompressed 32 and 24 bits, and DXT1, DXT3 and DXT5 blocks. (The library
// drops the columns and rows of a DXT picture past the last whole block of
// four, so those are made of whole blocks.)
void ddsByHand(std::vector<MadePicture>& out) {
  struct Kind {
    const char* name;
    const char* fourCc;
    unsigned bits;
  };
  for (Kind k : {Kind{"argb32", nullptr, 32}, Kind{"rgb24", nullptr, 24}, Kind{"dxt1", "DXT1", 0},
                 Kind{"dxt3", "DXT3", 0}, Kind{"dxt5", "DXT5", 0}}) {
    const std::vector<Size> sizes = k.fourCc ? std::vector<Size>{{4, 4}, {12, 8}} : kSizes;
    for (Size s : sizes) {
      const unsigned blockBytes = k.fourCc && std::strcmp(k.fourCc, "DXT1") == 0 ? 8 : 16;
      const unsigned blocks = (s.w + 3) / 4 * ((s.h + 3) / 4);
      std::string f = "DDS ";
      le32(f, 124), le32(f, 0x1007 | (k.fourCc ? 0x80000 : 0x8)), le32(f, s.h), le32(f, s.w);
      le32(f, k.fourCc ? blocks * blockBytes : s.w * k.bits / 8), le32(f, 0), le32(f, 0);
      for (int i = 0; i < 11; ++i) le32(f, 0);
      le32(f, 32);
      if (k.fourCc) {
        le32(f, 4);
        f += k.fourCc;
        for (int i = 0; i < 5; ++i) le32(f, 0);
      } else {
        le32(f, 0x40 | (k.bits == 32 ? 1 : 0)), le32(f, 0), le32(f, k.bits);
        le32(f, 0xFF0000), le32(f, 0xFF00), le32(f, 0xFF), le32(f, k.bits == 32 ? 0xFF000000 : 0);
      }
      le32(f, 0x1000), le32(f, 0), le32(f, 0), le32(f, 0), le32(f, 0);
      if (k.fourCc) {
        for (unsigned b = 0; b < blocks; ++b) {
          if (blockBytes == 16) f.append(8, '\xFF');  // opaque
          le16(f, 0xFFFF), le16(f, 0x0000), le32(f, b * 2654435761u);
        }
      } else {
        for (unsigned y = 0; y < s.h; ++y)
          for (unsigned x = 0; x < s.w; ++x) {
            u8(f, blueAt(x, y)), u8(f, greenAt(x, y)), u8(f, redAt(x, y));
            if (k.bits == 32) u8(f, 255);
          }
      }
      out.push_back({std::string("DDS_") + k.name + "_" + sizeName(s), FIF_DDS, "dds", f, s.w, s.h,
                     k.fourCc ? Lit{} : rgbLit(s)});
    }
  }
}

// PICT version 2 after its 512-byte preamble: an 8-bit PackBitsRect with a
// grey colour table, and a 32-bit DirectBitsRect. (One-bit pictures are
// left out: the library itself crashes on them.)
void pictByHand(std::vector<MadePicture>& out) {
  for (bool direct : {false, true})
    for (Size s : kSizes) {
      std::string p;
      be16(p, 0), be16(p, 0), be16(p, 0), be16(p, s.h), be16(p, s.w);  // size, frame
      be16(p, 0x0011), be16(p, 0x02FF);                                // version 2
      be16(p, 0x0C00), be16(p, 0xFFFE), be16(p, 0), be32(p, 0x00480000), be32(p, 0x00480000);
      be16(p, 0), be16(p, 0), be16(p, s.h), be16(p, s.w), be32(p, 0);
      be16(p, 0x001E);                                                                   // default highlight
      be16(p, 0x0001), be16(p, 10), be16(p, 0), be16(p, 0), be16(p, s.h), be16(p, s.w);  // clip
      const unsigned rowBytes = direct ? s.w * 4 : s.w + s.w % 2;
      if (direct) {
        be16(p, 0x009A), be32(p, 0x000000FF), be16(p, rowBytes | 0x8000);
        be16(p, 0), be16(p, 0), be16(p, s.h), be16(p, s.w);
        be16(p, 0), be16(p, 4), be32(p, 0), be32(p, 0x00480000), be32(p, 0x00480000);
        be16(p, 16), be16(p, 32), be16(p, 3), be16(p, 8), be32(p, 0), be32(p, 0), be32(p, 0);
      } else {
        be16(p, 0x0098), be16(p, rowBytes | 0x8000);
        be16(p, 0), be16(p, 0), be16(p, s.h), be16(p, s.w);
        be16(p, 0), be16(p, 0), be32(p, 0), be32(p, 0x00480000), be32(p, 0x00480000);
        be16(p, 0), be16(p, 8), be16(p, 1), be16(p, 8), be32(p, 0), be32(p, 0), be32(p, 0);
        be32(p, 0), be16(p, 0), be16(p, 255);
        for (unsigned i = 0; i < 256; ++i) be16(p, i), be16(p, i * 257), be16(p, i * 257), be16(p, i * 257);
      }
      be16(p, 0), be16(p, 0), be16(p, s.h), be16(p, s.w);  // source
      be16(p, 0), be16(p, 0), be16(p, s.h), be16(p, s.w);  // destination
      be16(p, 0);                                          // copy
      for (unsigned y = 0; y < s.h; ++y) {
        std::string row;
        if (direct && rowBytes < 8) {  // unpacked: one byte of nothing, red, green and blue a pixel
          for (unsigned x = 0; x < s.w; ++x)
            u8(row, 0), u8(row, redAt(x, y)), u8(row, greenAt(x, y)), u8(row, blueAt(x, y));
        } else if (direct) {  // packed: the red, green and blue of the row in turn
          for (unsigned x = 0; x < s.w; ++x) u8(row, redAt(x, y));
          for (unsigned x = 0; x < s.w; ++x) u8(row, greenAt(x, y));
          for (unsigned x = 0; x < s.w; ++x) u8(row, blueAt(x, y));
        } else {
          row.assign(rowBytes, '\0');
          for (unsigned x = 0; x < s.w; ++x) row[x] = static_cast<char>(greyAt(x, y));
        }
        if (rowBytes < 8) {
          p += row;
          continue;
        }
        const std::string packed = packBits(row);
        rowBytes > 250 ? be16(p, static_cast<unsigned>(packed.size())) : u8(p, static_cast<unsigned>(packed.size()));
        p += packed;
      }
      if (p.size() % 2) p += '\0';
      be16(p, 0x00FF);  // end of picture
      out.push_back({std::string("PICT_") + (direct ? "direct32_" : "packbits8_") + sizeName(s), FIF_PICT, "pict",
                     std::string(512, '\0') + p, s.w, s.h, direct ? rgbLit(s) : greyLit(s)});
    }
}

// ---------------------------------------------------------------- HDR, PCD, RAW, MNG by hand

void hdrByHand(std::vector<MadePicture>& out) {
  for (Size s : kSizes) {
    std::string f = "#?RADIANCE\n# made by hand\nFORMAT=32-bit_rle_rgbe\n\n-Y " + std::to_string(s.h) + " +X " +
                    std::to_string(s.w) + "\n";
    for (unsigned y = 0; y < s.h; ++y)
      for (unsigned x = 0; x < s.w; ++x) u8(f, redAt(x, y)), u8(f, greenAt(x, y)), u8(f, blueAt(x, y)), u8(f, 128);
    out.push_back({"HDR_flat_" + sizeName(s), FIF_HDR, "hdr", f, s.w, s.h, {}});
  }
}

// Kodak Photo CD: the library reads the base picture, 768 x 512 in YCC
// with the colour halved both ways, at 0x30000. The file goes on as real
// ones do (a file that ended right after the base picture would be
// 786,432 bytes, a size that the camera reader claims as a raw sensor dump).
void pcdByHand(std::vector<MadePicture>& out) {
  std::string f(0x30000, '\0');
  std::memcpy(&f[0x800], "PCD_IPI", 7);
  for (unsigned pair = 0; pair < 256; ++pair) {
    for (unsigned r = 0; r < 2; ++r)
      for (unsigned x = 0; x < 768; ++x) u8(f, greyAt(x, pair * 2 + r));
    f.append(768, '\x80');  // both colour differences neutral
  }
  f.resize(f.size() + 1000000, '\x11');
  out.push_back({"PCD_base", FIF_PCD, "pcd", f, 768, 512, {}});
}

// A camera raw file that the camera reader knows by its header: Nokia's,
// 8 bits a sample.
void rawByHand(std::vector<MadePicture>& out) {
  const Size s{64, 48};
  std::string f = "NOKIARAW";
  f.resize(300, '\0');
  le32(f, 512), le32(f, s.w * s.h), le16(f, s.w), le16(f, s.h);
  f.resize(512, '\0');
  for (unsigned y = 0; y < s.h; ++y)
    for (unsigned x = 0; x < s.w; ++x) u8(f, greyAt(x, y));
  out.push_back({"RAW_nokia_" + sizeName(s), FIF_RAW, "raw", f, s.w, s.h, {}});
}

std::string crcChunk(const std::string& type, const std::string& data) {
  std::string out;
  be32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = type + data;
  out += body;
  be32(out, static_cast<std::uint32_t>(
                crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  return out;
}

// The chunks of the library's PNG files inside MHDR ... MEND.
void mngByHand(std::vector<MadePicture>& out) {
  for (const MadePicture& png : librarySavedPngs()) {
    std::string header;
    for (std::uint32_t v : {png.width, png.height, 1u, 0u, 0u, 0u, 1u}) be32(header, v);
    const std::string f = "\x8aMNG\r\n\x1a\n" + crcChunk("MHDR", header) + png.bytes.substr(8) + crcChunk("MEND", "");
    out.push_back({"MNG_" + png.name.substr(4), FIF_MNG, "mng", f, png.width, png.height, png.lit});
  }
}

}  // namespace vemo::testing::made
