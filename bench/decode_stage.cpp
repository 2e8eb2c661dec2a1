/*
 * Reads a whole PNG through libpng and throws the rows away, then writes a file of the requested
 * size, but only if the decode succeeded. The inflater choice decides where libpng gets its bytes:
 * straight from the file, or from a PngFeed placed in front of it. Failures on the way come back
 * as DecodeStatus values.
 */
#include "decode_stage.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <optional>
#include <vector>

#include "picture/png_feed.h"
#include "picture/png_setup.h"
#include "program_size_file.h"

namespace vemo::bench {
namespace {

// What must outlive a jump out of libpng.
struct Reading {
  std::FILE* file = nullptr;
  std::vector<std::uint8_t> row;
  std::optional<PngFeed> feed;
  ~Reading() {
    feed.reset();  // its check reads the file
    if (file) std::fclose(file);
  }
};

// Every row, interlaced ones pass by pass as the converter reads them.
void readRows(png_structp png, png_infop info, std::uint8_t* row) {
  const std::uint32_t width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  if (png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7) {
    for (int pass = 0; pass < 7; ++pass) {
      // A narrow picture has passes without any data: at width 4, pass 1, which starts at column
      // 4, has no columns, so no row may be asked for.
      if (PNG_PASS_COLS(width, pass) == 0) continue;
      for (std::uint32_t r = 0, rows = PNG_PASS_ROWS(height, pass); r < rows; ++r) png_read_row(png, row, nullptr);
    }
    return;
  }
  for (std::uint32_t y = 0; y < height; ++y) png_read_row(png, row, nullptr);
}

int decode(Inflater inflater, const char* imagePath) {
  Reading reading;
  reading.file = std::fopen(imagePath, "rbe");
  png_byte signature[8];
  if (!reading.file || std::fread(signature, 8, 1, reading.file) != 1 || png_sig_cmp(signature, 0, 8) != 0)
    return kDecodeNotPng;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, jumpOnPngError, dropPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return kDecodeRefused;
  }
  // libpng errors land here. The row buffer and the feed are created later but belong to
  // `reading`, declared before this point, so its destructor still releases them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return kDecodeRefused;
  }
  const bool ahead = inflater == Inflater::kIsal;
  if (ahead) {
    reading.feed.emplace(reading.file, png, info);
    png_set_read_fn(png, &*reading.feed, PngFeed::read);
  } else {
    readPngFrom(png, reading.file);
  }
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);
  // The option is on only during the set-up call and off again before the first row is read.
  if (ahead) png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  transformAsTheLibrary(png, info);
  if (ahead) png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_OFF);
  // The row size is known only once the transformations are set, since they can change the bytes
  // per pixel.
  reading.row.resize(png_get_rowbytes(png, info) + 16);
  png_set_benign_errors(png, 1);
  readRows(png, info, reading.row.data());
  png_read_end(png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  // Asked only after png_read_end, when libpng has taken all it needs from the feed.
  return ahead && !reading.feed->delivered() ? kDecodeRefused : kDecodeDone;
}

}  // namespace

int runDecode(Inflater inflater, const char* imagePath, const char* outputPath, std::uint64_t bytes) {
  if (const int status = decode(inflater, imagePath); status != kDecodeDone) return status;
  return writeProgramSizedFile(outputPath, bytes) ? kDecodeDone : kDecodeWriteFailed;
}

}  // namespace vemo::bench
