#include "picture/png_rows.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "picture/library_grey.h"
#include "picture/png_feed.h"
#include "picture/png_setup.h"
#include "picture/row_placer.h"
#include "system/large_page_watch.h"
#include "system/page_filler.h"

namespace vemo {
namespace {

// What the library's picture holds after libpng's transformations, and so
// which rule gives the lit bit.
enum class Layout { kStoredBits, kGrey4, kGrey8, kGrey16, kIndex4, kIndex8, kRgb8, kRgba8, kRgb16, kRgba16 };

unsigned bigEndian16(const std::uint8_t* p) { return unsigned(p[0]) << 8 | p[1]; }

template <Layout layout>
bool pixelLit(const std::uint8_t* row, std::uint32_t k, const bool* indexLit) {
  if constexpr (layout == Layout::kStoredBits) return (row[k >> 3] >> (7 - (k & 7))) & 1;
  // Grey of 4 bits: the library's palette of 17 * v, lit from 127.
  if constexpr (layout == Layout::kGrey4) return ((row[k >> 1] >> (k & 1 ? 0 : 4)) & 15) >= 8;
  if constexpr (layout == Layout::kIndex4) return indexLit[(row[k >> 1] >> (k & 1 ? 0 : 4)) & 15];
  if constexpr (layout == Layout::kGrey8) return row[k] >= 127;
  if constexpr (layout == Layout::kIndex8) return indexLit[row[k]];
  if constexpr (layout == Layout::kGrey16) return (bigEndian16(row + 2 * k) >> 8) >= 127;
  if constexpr (layout == Layout::kRgb8) return lumaLit(row[3 * k], row[3 * k + 1], row[3 * k + 2]);
  if constexpr (layout == Layout::kRgba8) return lumaLit(row[4 * k], row[4 * k + 1], row[4 * k + 2]);
  // 16-bit samples by their top bytes, which come first.
  if constexpr (layout == Layout::kRgb16) return lumaLit(row[6 * k], row[6 * k + 2], row[6 * k + 4]);
  if constexpr (layout == Layout::kRgba16) return lumaLit(row[8 * k], row[8 * k + 2], row[8 * k + 4]);
  return false;
}

// Each byte with its bits in the opposite order.
constexpr std::array<std::uint8_t, 256> kReversedBytes = [] {
  std::array<std::uint8_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b)
    for (unsigned i = 0; i < 8; ++i)
      if (b & (1u << i)) table[b] |= static_cast<std::uint8_t>(0x80u >> i);
  return table;
}();

// The lit bits of 8-bit grey pixels, sixteen at a time: v >= 127 exactly
// where max(v, 127) == v. Returns how many pixels it placed.
std::uint32_t placeGrey8(const std::uint8_t* row, std::uint32_t count, std::uint8_t* out) {
  std::uint32_t k = 0;
#if defined(__SSE2__)
  const __m128i least = _mm_set1_epi8(127);
  for (; k + 16 <= count; k += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + k));
    const auto lit = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, least), v)));
    out[k / 8] = kReversedBytes[lit & 0xFF];  // the mask has pixel k in bit 0
    out[k / 8 + 1] = kReversedBytes[lit >> 8];
  }
#endif
  return k;
}

// A decoded row of `count` pixels into the raster's row `out`: pixel k at
// column x0 + k * dx (an interlaced pass has gaps).
template <Layout layout>
void placeRow(const std::uint8_t* row, std::uint32_t count, std::uint32_t x0, std::uint32_t dx, const bool* indexLit,
              std::uint8_t* out) {
  if (dx == 1 && x0 == 0) {
    if constexpr (layout == Layout::kStoredBits) {
      std::memcpy(out, row, (count + 7) / 8);
      // The padding bits stay dark, as in the library's raster.
      if (count % 8) out[count / 8] &= static_cast<std::uint8_t>(0xff00u >> (count % 8));
      return;
    }
    std::uint32_t k = 0;
    if constexpr (layout == Layout::kGrey8) k = placeGrey8(row, count, out);
    if constexpr (layout == Layout::kRgb8) k = placeColour8<3, 0, 1, 2>(row, count, out);
    if constexpr (layout == Layout::kRgba8) k = placeColour8<4, 0, 1, 2>(row, count, out);
    for (; k + 8 <= count; k += 8) {
      unsigned byte = 0;
      for (std::uint32_t j = 0; j < 8; ++j) byte = byte << 1 | unsigned(pixelLit<layout>(row, k + j, indexLit));
      out[k >> 3] = static_cast<std::uint8_t>(byte);
    }
    for (; k < count; ++k)
      out[k >> 3] |= static_cast<std::uint8_t>(unsigned(pixelLit<layout>(row, k, indexLit)) << (7 - (k & 7)));
    return;
  }
  for (std::uint32_t k = 0; k < count; ++k) {
    const std::uint32_t x = x0 + k * dx;
    if (pixelLit<layout>(row, k, indexLit)) out[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
  }
}

using PlaceRow = void (*)(const std::uint8_t*, std::uint32_t, std::uint32_t, std::uint32_t, const bool*, std::uint8_t*);

PlaceRow placeFor(Layout layout) {
  switch (layout) {
    case Layout::kStoredBits:
      return placeRow<Layout::kStoredBits>;
    case Layout::kGrey4:
      return placeRow<Layout::kGrey4>;
    case Layout::kGrey8:
      return placeRow<Layout::kGrey8>;
    case Layout::kGrey16:
      return placeRow<Layout::kGrey16>;
    case Layout::kIndex4:
      return placeRow<Layout::kIndex4>;
    case Layout::kIndex8:
      return placeRow<Layout::kIndex8>;
    case Layout::kRgb8:
      return placeRow<Layout::kRgb8>;
    case Layout::kRgba8:
      return placeRow<Layout::kRgba8>;
    case Layout::kRgb16:
      return placeRow<Layout::kRgb16>;
    case Layout::kRgba16:
      return placeRow<Layout::kRgba16>;
  }
  return nullptr;
}

std::optional<Layout> layoutOf(int colour, int depth) {
  switch (colour) {
    case PNG_COLOR_TYPE_GRAY:
      if (depth == 1) return Layout::kStoredBits;
      if (depth == 4) return Layout::kGrey4;
      if (depth == 8) return Layout::kGrey8;
      if (depth == 16) return Layout::kGrey16;
      break;
    case PNG_COLOR_TYPE_PALETTE:
      if (depth == 1) return Layout::kStoredBits;
      if (depth == 4) return Layout::kIndex4;
      if (depth == 8) return Layout::kIndex8;
      break;
    case PNG_COLOR_TYPE_RGB:
      return depth == 8 ? Layout::kRgb8 : Layout::kRgb16;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return depth == 8 ? Layout::kRgba8 : Layout::kRgba16;
  }
  return std::nullopt;
}

// How the image data is inflated: by ISA-L ahead of libpng (PngFeed), or
// by libpng's own zlib, which decides whenever the feed gives up.
enum class Inflater { kAhead, kLibpng };

// Everything the read holds that must outlive a jump out of libpng.
struct Reading {
  PngRows::Outcome onError = PngRows::kNotMine;  // what a jump out of libpng means
  std::vector<std::uint8_t> row;
  std::optional<BinaryRaster> raster;
  std::optional<PageFiller> filler;     // of a large raster's pages, stopped before the raster goes
  std::optional<LargePageWatch> watch;  // of a smaller one's, taken row after row
  std::optional<RowPlacer> placer;      // of the rows, stopped before the raster goes
  std::optional<PngFeed> feed;
  ReadingProgress* progress = nullptr;  // told of rows placed in order, when asked and not interlaced
};

// Which palette index is lit: the library's palette is PLTE's entries, then
// the new picture's defaults (a grey ramp for 8 bits, black for 4), which
// indices past PLTE get.
void litIndices(png_structp png, png_infop info, Layout layout, bool* indexLit) {
  png_colorp palette = nullptr;
  int entries = 0;
  png_get_PLTE(png, info, &palette, &entries);
  const int size = layout == Layout::kIndex4 ? 16 : 256;
  for (int i = 0; i < size; ++i) {
    unsigned r = 0, g = 0, b = 0;
    if (i < entries)
      r = palette[i].red, g = palette[i].green, b = palette[i].blue;
    else if (size == 256)
      r = g = b = static_cast<unsigned>(i);
    indexLit[i] = lumaLit(r, g, b);
  }
}

// Decodes the rows, interlaced ones pass by pass, each pixel straight to its
// place.
void readRows(png_structp png, png_infop info, PlaceRow place, const bool* indexLit, Reading& reading) {
  BinaryRaster& raster = *reading.raster;
  const std::uint32_t width = raster.width(), height = raster.height();
  std::uint8_t* row = reading.row.data();
  if (png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7) {
    for (int pass = 0; pass < 7; ++pass) {
      const std::uint32_t columns = PNG_PASS_COLS(width, pass), rows = PNG_PASS_ROWS(height, pass);
      if (columns == 0 || rows == 0) continue;
      for (std::uint32_t r = 0; r < rows; ++r) {
        png_read_row(png, row, nullptr);
        place(row, columns, PNG_PASS_START_COL(pass), 1u << PNG_PASS_COL_SHIFT(pass), indexLit,
              raster.line(PNG_ROW_FROM_PASS_ROW(r, pass)));
      }
    }
    return;
  }
  // A row's pages are taken before it is placed, before the placer, if
  // any, is handed it.
  const auto reach = [&reading, &raster](std::uint32_t y) {
    if (reading.watch) reading.watch->reach(raster.line(y), raster.pitch());
  };
  if (reading.placer) {
    RowPlacer& placer = *reading.placer;
    for (std::uint32_t y = 0; y < height; ++y) {
      png_read_row(png, placer.bufferFor(y), nullptr);
      reach(y);
      placer.handOn(y);
    }
    placer.finish();
    return;
  }
  for (std::uint32_t y = 0; y < height; ++y) {
    png_read_row(png, row, nullptr);
    reach(y);
    place(row, width, 0, 1, indexLit, raster.line(y));
    if (reading.progress) reading.progress->rowPlaced(raster, y);
  }
}

// Whether the rows' reduction costs enough to be worth a thread beside the
// decoder: colour, palettes and 16-bit samples of pictures of some size
// (one-bit rows are copied, grey rows compared sixteen pixels at a time).
bool worthAPlacer(png_structp png, png_infop info, Layout layout, std::uint64_t pixels) {
  if (layout == Layout::kStoredBits || layout == Layout::kGrey8 || layout == Layout::kGrey4) return false;
  return pixels >= (std::uint64_t{1} << 22) && png_get_interlace_type(png, info) == PNG_INTERLACE_NONE;
}

// One read of the file from the byte after its signature; nothing where
// the feed gave up, or libpng stopped reading what the feed gave it: the
// file is read again with libpng's own inflater, which decides.
std::optional<PngRows> readOnce(std::FILE* file, const MemoryBeside& beside, const OnRasterSize& onSize,
                                ReadingProgress* progress, Inflater inflater, bool& sizeTold) {
  Reading reading;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOnPngError, dropPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return PngRows{PngRows::kNotMine, {}};
  }
  const bool ahead = inflater == Inflater::kAhead;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    if (ahead && reading.onError == PngRows::kRefused) return std::nullopt;
    return PngRows{reading.onError, {}};
  }
  if (ahead) {
    reading.feed.emplace(file, png, info);
    png_set_read_fn(png, &*reading.feed, PngFeed::read);
  } else {
    readPngFrom(png, file);
  }
  png_set_sig_bytes(png, 8);
  reading.onError = PngRows::kRefused;
  png_read_info(png, info);
  // The stored data's checksum is not computed: ISA-L has checked the
  // stream's. libpng sets up the inflater of the image data here alone.
  if (ahead) png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  transformAsTheLibrary(png, info);
  if (ahead) png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_OFF);

  const std::uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  const std::optional<Layout> layout = layoutOf(png_get_color_type(png, info), png_get_bit_depth(png, info));
  if (!layout) {
    reading.onError = PngRows::kNotMine;  // none is left by the transformations
    png_error(png, "unexpected layout");
  }
  const long double rasterBytes = (static_cast<long double>(width) + 31) / 32 * 4 * height;
  const long double rowBytes = png_get_rowbytes(png, info);
  if (rasterBytes + 2 * rowBytes + beside.of(width, height) > availableMemoryBytes()) {
    reading.onError = PngRows::kTooLarge;
    png_error(png, "too large");
  }
  bool indexLit[256] = {};
  if (*layout == Layout::kIndex4 || *layout == Layout::kIndex8) litIndices(png, info, *layout, indexLit);
  reading.raster = BinaryRaster::blank(width, height);
  if (!reading.raster) {
    reading.onError = PngRows::kNotMine;
    png_error(png, "no memory for the raster");
  }
  if (const std::size_t bytes = reading.raster->pitch() * height; bytes >= kSmallestFilledBytes)
    reading.filler.emplace(reading.raster->line(0), bytes);
  else if (bytes >= kSmallestWatchedBytes && png_get_interlace_type(png, info) == PNG_INTERLACE_NONE)
    reading.watch.emplace(reading.raster->line(0), bytes);  // interlaced rows come in passes
  reading.row.resize(png_get_rowbytes(png, info) + 16);
  if (progress && png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
    reading.progress = progress;
    progress->begin();
  }
  if (worthAPlacer(png, info, *layout, std::uint64_t{width} * height)) {
    std::array<bool, 256> lit;
    std::copy(indexLit, indexLit + 256, lit.begin());
    BinaryRaster* raster = &*reading.raster;
    const PlaceRow place = placeFor(*layout);
    reading.placer.emplace(
        height, reading.row.size(),
        [raster, place, lit, width, progress = reading.progress](std::uint32_t y, const std::uint8_t* row) {
          place(row, width, 0, 1, lit.data(), raster->line(y));
          if (progress) progress->rowPlaced(*raster, y);
        });
    if (!reading.placer->threaded()) reading.placer.reset();
  }
  if (onSize && !sizeTold) onSize(width, height);
  sizeTold = true;
  png_set_benign_errors(png, 1);  // as the library, before the rows
  readRows(png, info, placeFor(*layout), indexLit, reading);
  // As the library does: the chunks after the image must read too.
  png_read_end(png, info);
  if (ahead && !reading.feed->delivered()) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  std::optional<RecordedResolution> recorded;
  png_uint_32 xPerMetre = 0, yPerMetre = 0;
  int unit = PNG_RESOLUTION_UNKNOWN;
  if (png_get_pHYs(png, info, &xPerMetre, &yPerMetre, &unit) && unit == PNG_RESOLUTION_METER && xPerMetre > 0 &&
      yPerMetre > 0)
    recorded = RecordedResolution{static_cast<double>(xPerMetre), static_cast<double>(yPerMetre)};
  png_destroy_read_struct(&png, &info, nullptr);
  return PngRows{PngRows::kRead, std::move(*reading.raster), recorded, ahead};
}

struct ClosedFile {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

PngRows readPngRows(const char* path, const MemoryBeside& beside, const OnRasterSize& onSize,
                    ReadingProgress* progress) {
  const std::unique_ptr<std::FILE, ClosedFile> file(std::fopen(path, "rbe"));
  png_byte signature[8];
  if (!file || std::fread(signature, 8, 1, file.get()) != 1 || png_sig_cmp(signature, 0, 8) != 0)
    return {PngRows::kNotMine, {}};
  bool sizeTold = false;
  if (std::optional<PngRows> rows = readOnce(file.get(), beside, onSize, progress, Inflater::kAhead, sizeTold))
    return std::move(*rows);
  if (std::fseek(file.get(), 8, SEEK_SET) != 0) return {PngRows::kRefused, {}};
  return *readOnce(file.get(), beside, onSize, progress, Inflater::kLibpng, sizeTold);
}

}  // namespace vemo
