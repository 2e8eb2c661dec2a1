/*
 * Makes the test files of each format with the rows expected from them. For library-written files,
 * savings lists the settings of a format, and addSaved goes through their depths and sizes:
 * sourcePicture draws the bitmap, savedBytes encodes it, and litOf takes the expected rows from
 * the bitmap while it is still loaded. madePictures puts these files first and then adds the ones
 * written byte by byte. Combinations that the library refuses are left out without an error, so a
 * list can be shorter than its settings suggest.
 */
#include "support/picture_makers.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>

#include "support/made_picture_parts.h"
#include "system/quiet_output.h"

namespace vemo::testing {
namespace {

using namespace made;

// ---------------------------------------------------------------- saved by the library

struct Depth {
  // The name is both the key for depthsNamed and a part of the made picture's name.
  const char* name;
  FREE_IMAGE_TYPE type;
  int bpp;
};
// For a saving that names no depths, pictures come out in the order of this table.
const std::vector<Depth> kAllDepths = {
    {"1bit", FIT_BITMAP, 1},       {"4bit", FIT_BITMAP, 4},   {"8bit", FIT_BITMAP, 8},    {"16bit", FIT_BITMAP, 16},
    {"24bit", FIT_BITMAP, 24},     {"32bit", FIT_BITMAP, 32}, {"u16", FIT_UINT16, 16},    {"i16", FIT_INT16, 16},
    {"u32", FIT_UINT32, 32},       {"i32", FIT_INT32, 32},    {"float", FIT_FLOAT, 32},   {"double", FIT_DOUBLE, 64},
    {"complex", FIT_COMPLEX, 128}, {"rgb16", FIT_RGB16, 48},  {"rgba16", FIT_RGBA16, 64}, {"rgbf", FIT_RGBF, 96},
    {"rgbaf", FIT_RGBAF, 128}};

// The result follows the order of the names asked for. A name that is not in the table adds
// nothing and raises no error, so the spelling must match exactly.
std::vector<Depth> depthsNamed(std::initializer_list<const char*> names) {
  std::vector<Depth> depths;
  for (const char* name : names)
    for (const Depth& d : kAllDepths)
      if (std::strcmp(d.name, name) == 0) depths.push_back(d);
  return depths;
}

// The picture in memory as a library bitmap of the depth: grey in a grey
// palette (4 bits: a palette of colours), 5-5-5 colour, colour with a
// varying alpha, and the grey or the colours scaled into other samples.
FIBITMAP* sourcePicture(const Depth& depth, Size s) {
  // Standard bitmaps are made by bit depth, the other sample types by type. The caller owns the
  // result and must unload it; it is null when the library cannot make the bitmap.
  FIBITMAP* dib = depth.type == FIT_BITMAP
                      ? FreeImage_Allocate(static_cast<int>(s.w), static_cast<int>(s.h), depth.bpp)
                      : FreeImage_AllocateT(depth.type, static_cast<int>(s.w), static_cast<int>(s.h), depth.bpp);
  if (!dib) return nullptr;
  if (depth.type == FIT_BITMAP && depth.bpp <= 8) {
    RGBQUAD* palette = FreeImage_GetPalette(dib);
    const unsigned colours = 1u << depth.bpp;
    for (unsigned i = 0; i < colours; ++i) {
      const BYTE v = static_cast<BYTE>(i * 255 / (colours - 1));
      // At 4 bits the third field runs against the other two: index 0 is {0, 0, 255} and index 15
      // is {255, 255, 0}. The entries are then real colours, and whether one is lit depends on its
      // luminance and not simply on its index.
      palette[i] = RGBQUAD{v, v, depth.bpp == 4 ? static_cast<BYTE>(255 - v) : v, 0};
    }
  }
  for (unsigned y = 0; y < s.h; ++y) {
    // Row y of the picture counts from the top, the library's lines from the bottom.
    BYTE* line = FreeImage_GetScanLine(dib, static_cast<int>(s.h - 1 - y));
    for (unsigned x = 0; x < s.w; ++x) {
      const unsigned char g = greyAt(x, y), r = redAt(x, y), gr = greenAt(x, y), b = blueAt(x, y);
      // Repeats the byte in both halves of the word: 0xAB becomes 0xABAB and 255 becomes 65535, so
      // the top byte is still the 8-bit value.
      const auto wide = [](unsigned char v) { return static_cast<WORD>(v * 257); };
      switch (depth.type) {
        case FIT_BITMAP:
          if (depth.bpp == 1) {
            // Bits are only set, never cleared, here and in the 4-bit case, which relies on a new
            // bitmap being all zero.
            if (bitAt(x, y)) line[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
          } else if (depth.bpp == 4) {
            // Two pixels share a byte, the even x in the high half. Levels 3 and 10 side by side
            // are stored as 0x3A.
            line[x / 2] |= static_cast<BYTE>(x % 2 ? levelAt(x, y) : levelAt(x, y) << 4);
          } else if (depth.bpp == 8) {
            line[x] = g;
          } else if (depth.bpp == 16) {
            // Each channel keeps its top five bits: red from bit 10, green from bit 5, blue from
            // bit 0. Full red alone is 31 << 10, or 0x7C00.
            reinterpret_cast<WORD*>(line)[x] = static_cast<WORD>((r >> 3) << 10 | (gr >> 3) << 5 | b >> 3);
          } else {
            BYTE* p = line + x * (depth.bpp / 8);
            p[FI_RGBA_RED] = r, p[FI_RGBA_GREEN] = gr, p[FI_RGBA_BLUE] = b;
            // Alpha stays between 192 and 255, so it varies from pixel to pixel but no pixel comes
            // near to transparent.
            if (depth.bpp == 32) p[FI_RGBA_ALPHA] = static_cast<BYTE>(255 - (x * 3 + y) % 64);
          }
          break;
        case FIT_UINT16:
          reinterpret_cast<WORD*>(line)[x] = static_cast<WORD>(g * 257 + x % 7);
          break;
        case FIT_INT16:
          // Runs from -12000 to 13500, so samples of both signs occur and the largest still fits
          // in 16 bits.
          reinterpret_cast<short*>(line)[x] = static_cast<short>(g * 100 - 12000);
          break;
        case FIT_UINT32:
          // 65793 is 0x010101, so the grey byte is repeated in the low three bytes and the top one
          // stays 0: 255 becomes 0x00FFFFFF.
          reinterpret_cast<DWORD*>(line)[x] = g * 65793u;
          break;
        case FIT_INT32:
          // From -100000 to 155000, again on both sides of zero and too wide for 16 bits.
          reinterpret_cast<LONG*>(line)[x] = g * 1000 - 100000;
          break;
        case FIT_FLOAT:
          reinterpret_cast<float*>(line)[x] = static_cast<float>(g / 255.0);
          break;
        case FIT_DOUBLE:
          reinterpret_cast<double*>(line)[x] = g / 255.0;
          break;
        case FIT_COMPLEX:
          reinterpret_cast<FICOMPLEX*>(line)[x] = {g / 255.0, 0};
          break;
        case FIT_RGB16:
          reinterpret_cast<FIRGB16*>(line)[x] = {wide(r), wide(gr), wide(b)};
          break;
        case FIT_RGBA16:
          reinterpret_cast<FIRGBA16*>(line)[x] = {wide(r), wide(gr), wide(b), static_cast<WORD>(60000 - x)};
          break;
        case FIT_RGBF:
          reinterpret_cast<FIRGBF*>(line)[x] = {r / 255.f, gr / 255.f, b / 255.f};
          break;
        case FIT_RGBAF:
          // Alpha falls slowly along the row, from 1 at x = 0 to 0.9375 at x = 32.
          reinterpret_cast<FIRGBAF*>(line)[x] = {r / 255.f, gr / 255.f, b / 255.f, 1.f - x / 512.f};
          break;
        default:
          break;
      }
    }
  }
  return dib;
}

// Returns an empty string when the library cannot save. The bitmap stays loaded, because addSaved
// still needs it for the expected rows.
std::string savedBytes(FREE_IMAGE_FORMAT format, FIBITMAP* dib, int flags) {
  QuietOutput quiet;  // libtiff warns on standard error about tags the library sets
  std::string bytes;
  FIMEMORY* memory = FreeImage_OpenMemory();
  if (FreeImage_SaveToMemory(format, dib, memory, flags)) {
    BYTE* data = nullptr;
    DWORD size = 0;
    // The data belongs to the memory stream, so it is copied before the stream closes.
    FreeImage_AcquireMemory(memory, &data, &size);
    bytes.assign(reinterpret_cast<const char*>(data), size);
  }
  FreeImage_CloseMemory(memory);
  return bytes;
}

// One way of saving a format; addSaved makes a file for each pairing of its depths and sizes that
// the library can save.
struct Saving {
  FREE_IMAGE_FORMAT format;
  const char* extension;
  int flags;
  // Ends the picture's name and so tells apart savings of one format that differ only in their
  // flags.
  const char* coding;
  // False where the pixels read back may differ from those saved, as with lossy codings. The made
  // picture then carries no expected rows.
  bool keepsPixels;
  std::vector<Depth> depths;  // empty: every depth the library saves the format in
  std::vector<Size> sizes;
};

void addSaved(std::vector<MadePicture>& out, const Saving& saving) {
  std::vector<Depth> depths = saving.depths;
  // The library is asked by bit depth for standard bitmaps and by sample type for the rest, the
  // same split as in sourcePicture.
  if (depths.empty())
    for (const Depth& d : kAllDepths)
      if (d.type == FIT_BITMAP ? FreeImage_FIFSupportsExportBPP(saving.format, d.bpp)
                               : FreeImage_FIFSupportsExportType(saving.format, d.type))
        depths.push_back(d);
  for (const Depth& depth : depths)
    for (Size size : saving.sizes) {
      // A bitmap that could not be made is treated like a failed save: the bytes are empty and no
      // picture is added.
      FIBITMAP* dib = sourcePicture(depth, size);
      std::string bytes = dib ? savedBytes(saving.format, dib, saving.flags) : "";
      // The parts join to names such as PNG_8bit_9x5_default. The expected rows are taken from the
      // bitmap and not from the saved bytes, so they do not depend on the encoder, and this must
      // happen before the unload below.
      if (!bytes.empty())
        out.push_back({std::string(FreeImage_GetFormatFromFIF(saving.format)) + "_" + depth.name + "_" +
                           sizeName(size) + "_" + saving.coding,
                       saving.format, saving.extension, std::move(bytes), size.w, size.h,
                       saving.keepsPixels ? litOf(dib) : Lit{}});
      if (dib) FreeImage_Unload(dib);
    }
}

// Works on its own copy, so kSizes itself does not change.
std::vector<Size> withBlockSize(std::vector<Size> sizes) {
  sizes.push_back(kBlockCodecSize);
  return sizes;
}

// An empty depth list stands for each depth the library can export. Formats that fall to the
// default get no library files, and their pictures can only come from the makers called in
// madePictures.
std::vector<Saving> savings(FREE_IMAGE_FORMAT format) {
  const std::vector<Size> block = withBlockSize(kSizes);
  const std::vector<Size> largeOnly = {{32, 32}, {35, 33}};  // openjp2 codes nothing smaller
  switch (format) {
    // The library's RLE8 BMP files it refuses itself: hand-made RLE files
    // stand in for them.
    case FIF_BMP:
      return {{FIF_BMP, "bmp", 0, "plain", true, {}, kSizes}};
    case FIF_ICO:
      // The 256 x 256 icon is made at 32 bits only, the smaller two at each depth the library
      // exports.
      return {{FIF_ICO, "ico", 0, "plain", true, {}, {{16, 16}, {33, 33}}},
              {FIF_ICO, "ico", 0, "plain", true, depthsNamed({"32bit"}), {{256, 256}}}};
    case FIF_JPEG:
      // JPEG is lossy, so none of these carries expected rows, not even the one at the highest
      // quality with full colour resolution.
      return {{FIF_JPEG, "jpg", 0, "default", false, {}, block},
              {FIF_JPEG, "jpg", JPEG_PROGRESSIVE, "progressive", false, {}, block},
              {FIF_JPEG, "jpg", JPEG_QUALITYSUPERB | JPEG_SUBSAMPLING_444, "superb444", false, {}, kSizes},
              {FIF_JPEG, "jpg", JPEG_BASELINE | JPEG_OPTIMIZE | JPEG_QUALITYBAD, "optimized", false, {}, kSizes}};
    case FIF_JNG:
      return {{FIF_JNG, "jng", 0, "default", false, {}, block}};
    // The PNM writer writes by the picture's depth, whatever the PNM
    // format asked: P2, P3, P5 and P6 come from two of them. Its one-bit
    // files do not read back as the picture (it writes the bits unturned,
    // and the bits of each row's last byte past the width as pixels); P1
    // and P4 are made by hand.
    case FIF_PBM:
      return {{FIF_PBM, "pbm", PNM_SAVE_ASCII, "ascii", true, depthsNamed({"8bit", "24bit", "u16", "rgb16"}), kSizes}};
    case FIF_PBMRAW:
      return {{FIF_PBMRAW, "pbm", PNM_SAVE_RAW, "raw", true, depthsNamed({"8bit", "24bit", "u16", "rgb16"}), kSizes}};
    case FIF_PNG:
      return {{FIF_PNG, "png", 0, "default", true, {}, block},
              {FIF_PNG, "png", PNG_INTERLACED, "interlaced", true, {}, block},
              {FIF_PNG, "png", PNG_Z_NO_COMPRESSION, "stored", true, {}, kSizes}};
    case FIF_TARGA:
      return {{FIF_TARGA, "tga", 0, "plain", true, {}, kSizes},
              {FIF_TARGA, "tga", TARGA_SAVE_RLE, "rle", true, {}, kSizes}};
    case FIF_TIFF: {
      // The default coding runs over each exportable depth and the block size too; the named
      // codings below keep to a shorter list of depths.
      std::vector<Saving> tiff = {{FIF_TIFF, "tif", 0, "default", true, {}, block}};
      const std::vector<Depth> some = depthsNamed({"1bit", "4bit", "8bit", "24bit", "32bit", "u16", "rgb16", "float"});
      // The first element spells out std::pair to fix the type of the list; the bare braces after
      // it take that type.
      for (auto [flags, coding] : {std::pair{TIFF_NONE, "none"},
                                   {TIFF_PACKBITS, "packbits"},
                                   {TIFF_ADOBE_DEFLATE, "deflate"},
                                   {TIFF_LZW, "lzw"}})
        tiff.push_back({FIF_TIFF, "tif", flags, coding, true, some, kSizes});
      // JPEG inside TIFF is lossy, so no rows are expected. The two fax codings that follow are
      // lossless but exist only for one-bit pictures.
      tiff.push_back({FIF_TIFF, "tif", TIFF_JPEG, "jpeg", false, depthsNamed({"8bit", "24bit"}), block});
      tiff.push_back({FIF_TIFF, "tif", TIFF_CCITTFAX3, "fax3", true, depthsNamed({"1bit"}), kSizes});
      tiff.push_back({FIF_TIFF, "tif", TIFF_CCITTFAX4, "fax4", true, depthsNamed({"1bit"}), kSizes});
      tiff.push_back({FIF_TIFF, "tif", TIFF_LOGLUV, "logluv", false, depthsNamed({"rgbf"}), kSizes});
      return tiff;
    }
    case FIF_WBMP:
      return {{FIF_WBMP, "wbmp", 0, "plain", true, {}, kSizes}};
    // One-bit, 8-bit and floating-point grey PSD files the library refuses
    // itself, so it is not asked to save them.
    case FIF_PSD: {
      std::vector<Saving> psd;
      const std::vector<Depth> depths =
          depthsNamed({"24bit", "32bit", "u16", "i16", "rgb16", "rgba16", "rgbf", "rgbaf"});
      for (auto [flags, coding] : {std::pair{PSD_NONE, "none"}, {PSD_RLE, "rle"}, {PSD_PSB, "psb"}})
        psd.push_back({FIF_PSD, "psd", flags, coding, true, depths, kSizes});
      return psd;
    }
    case FIF_XPM:
      return {{FIF_XPM, "xpm", 0, "plain", true, {}, kSizes}};
    case FIF_GIF:
      return {{FIF_GIF, "gif", 0, "plain", true, {}, block}};
    case FIF_HDR:
      return {{FIF_HDR, "hdr", 0, "plain", false, {}, kSizes}};
    case FIF_EXR: {
      std::vector<Saving> exr;
      // The expected rows are left out for each EXR coding, the lossless ones included: the
      // samples are floating point, for which litOf gives no rows.
      for (auto [flags, coding] : {std::pair{EXR_DEFAULT, "default"},
                                   {EXR_FLOAT | EXR_NONE, "float_none"},
                                   {EXR_ZIP, "zip"},
                                   {EXR_PXR24, "pxr24"},
                                   {EXR_B44, "b44"}})
        exr.push_back({FIF_EXR, "exr", flags, coding, false, {}, kSizes});
      exr.push_back({FIF_EXR, "exr", EXR_LC, "lc", false, depthsNamed({"rgbf"}), kSizes});
      return exr;
    }
    case FIF_J2K:
    // The two formats share their settings and differ in the extension.
    case FIF_JP2: {
      const char* extension = format == FIF_J2K ? "j2k" : "jp2";
      // A save flag of 1 is a compression ratio of 1: no loss.
      return {{format, extension, 0, "default", false, {}, largeOnly},
              {format, extension, 1, "lossless", true, {}, largeOnly}};
    }
    case FIF_PFM:
      return {{FIF_PFM, "pfm", 0, "plain", false, {}, kSizes}};
    case FIF_WEBP:
      return {{FIF_WEBP, "webp", 0, "default", false, {}, block},
              {FIF_WEBP, "webp", WEBP_LOSSLESS, "lossless", true, {}, block}};
    default:
      return {};
  }
}

}  // namespace

// Goes through the same path as madePictures, but with the default coding only and without the
// block size.
std::vector<MadePicture> made::librarySavedPngs() {
  std::vector<MadePicture> pngs;
  addSaved(pngs, {FIF_PNG, "png", 0, "default", true, {}, kSizes});
  return pngs;
}

using namespace made;

std::vector<MadePicture> madePictures(FREE_IMAGE_FORMAT format) {
  std::vector<MadePicture> out;
  // For PBM and PBMRAW this adds the library's grey and colour PNM files as well. The PGM and PPM
  // formats have no savings, so their pictures come from pnmByHand alone.
  for (const Saving& saving : savings(format)) addSaved(out, saving);
  // Formats without a case here, such as PNG, JPEG and TIFF, have only their library-written
  // files. A format with neither kind gives an empty list.
  switch (format) {
    case FIF_PBM:
    case FIF_PBMRAW:
    case FIF_PGM:
    case FIF_PGMRAW:
    case FIF_PPM:
    case FIF_PPMRAW:
      pnmByHand(out, format);
      break;
    case FIF_BMP:
      bmpByHand(out);
      break;
    case FIF_PCX:
      pcxByHand(out);
      break;
    case FIF_SGI:
      sgiByHand(out);
      break;
    case FIF_RAS:
      sunByHand(out);
      break;
    case FIF_TARGA:
      targaByHand(out);
      break;
    case FIF_WBMP:
      wbmpByHand(out);
      break;
    case FIF_XBM:
      xbmByHand(out);
      break;
    case FIF_XPM:
      xpmByHand(out);
      break;
    case FIF_GIF:
      gifByHand(out);
      break;
    case FIF_CUT:
      cutByHand(out);
      break;
    case FIF_IFF:
      iffByHand(out);
      break;
    case FIF_KOALA:
      koalaByHand(out);
      break;
    case FIF_DDS:
      ddsByHand(out);
      break;
    case FIF_PICT:
      pictByHand(out);
      break;
    case FIF_HDR:
      hdrByHand(out);
      break;
    case FIF_PCD:
      pcdByHand(out);
      break;
    case FIF_RAW:
      rawByHand(out);
      break;
    case FIF_MNG:
      mngByHand(out);
      break;
    default:
      break;
  }
  return out;
}

const std::vector<MadeFormat>& madeFormats() {
  // Made once, on the first call, so the reference returned stays valid. A format must be added
  // here as well as above to be reached by code that walks this list.
  static const std::vector<MadeFormat> formats = {
      {"BMP", FIF_BMP},       {"ICO", FIF_ICO}, {"JPEG", FIF_JPEG},     {"JNG", FIF_JNG},       {"KOALA", FIF_KOALA},
      {"IFF", FIF_IFF},       {"MNG", FIF_MNG}, {"PBM", FIF_PBM},       {"PBMRAW", FIF_PBMRAW}, {"PCD", FIF_PCD},
      {"PCX", FIF_PCX},       {"PGM", FIF_PGM}, {"PGMRAW", FIF_PGMRAW}, {"PNG", FIF_PNG},       {"PPM", FIF_PPM},
      {"PPMRAW", FIF_PPMRAW}, {"RAS", FIF_RAS}, {"TARGA", FIF_TARGA},   {"TIFF", FIF_TIFF},     {"WBMP", FIF_WBMP},
      {"PSD", FIF_PSD},       {"CUT", FIF_CUT}, {"XBM", FIF_XBM},       {"XPM", FIF_XPM},       {"DDS", FIF_DDS},
      {"GIF", FIF_GIF},       {"HDR", FIF_HDR}, {"SGI", FIF_SGI},       {"EXR", FIF_EXR},       {"J2K", FIF_J2K},
      {"JP2", FIF_JP2},       {"PFM", FIF_PFM}, {"PICT", FIF_PICT},     {"RAW", FIF_RAW},       {"WEBP", FIF_WEBP}};
  return formats;
}

MadePicture oddWidthSunRaster() { return sunRaster(32, 0, 1, {9, 5}); }

// The header and image descriptor promise width x 30 pixels, but the data holds a single one. The
// flag chooses whether the codes close with an end code or simply stop.
std::string gifEndingAfterOnePixel(unsigned width, bool withEndCode) {
  std::string f = gifHead("GIF89a", {width, 30}) + ",";
  // The image descriptor after the comma: left and top 0, the full size, and no flags, so there is
  // no local colour table and no interlacing.
  le16(f, 0), le16(f, 0), le16(f, width), le16(f, 30), u8(f, 0);
  // 8-bit indices, 9-bit codes: clear (256), index 0, end (257).
  const unsigned long long codes = 256ull | (withEndCode ? 257ull << 18 : 0);
  const int bytes = withEndCode ? 4 : 3;
  // The first byte is the code size of the indices, the second the length of the data block that
  // follows.
  u8(f, 8), u8(f, bytes);
  for (int i = 0; i < bytes; ++i) u8(f, (codes >> (8 * i)) & 0xFF);
  // A block of length 0 ends the image data, so the file's structure is complete even though its
  // pixels are not.
  u8(f, 0);
  return f + ";";
}

}  // namespace vemo::testing
