/*
 * Streams a PNG into a temporary file that takes its final name once complete. The constructor
 * opens it and writes the header, row() then adds the rows in order, and finish() ends the PNG,
 * closes and renames. An error inside libpng jumps back into the calling method, which throws.
 */
#include "png_writer.h"

#include <png.h>

#include <csetjmp>
#include <filesystem>
#include <stdexcept>

namespace vemo::bench {
namespace {

// libpng requires that its error handler not return. The 1 makes the caller's setjmp return
// nonzero, which leads to its throw.
[[noreturn]] void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

}  // namespace

PngWriter::PngWriter(const std::string& path, std::uint32_t width, std::uint32_t height, Layout layout,
                     unsigned dotsPerMetre)
    : path_(path), layout_(layout) {
  file_ = std::fopen((path + ".partial").c_str(), "wbe");
  if (!file_) throw std::runtime_error("cannot create " + path + ".partial");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  png_ = png, info_ = info;
  if (!info) throw std::runtime_error("libpng could not start " + path);
  // Each method that calls libpng sets its own jump point, as one is dead once the function that
  // set it returns.
  if (setjmp(png_jmpbuf(png))) throw std::runtime_error("libpng could not write the header of " + path);
  png_init_io(png, file_);
  const int depth = layout == kOneBit ? 1 : 8;
  const int colour = layout == kRgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
  png_set_IHDR(png, info, width, height, depth, colour, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  png_set_pHYs(png, info, dotsPerMetre, dotsPerMetre, PNG_RESOLUTION_METER);
  png_write_info(png, info);
}

PngWriter::~PngWriter() {
  auto png = static_cast<png_structp>(png_);
  auto info = static_cast<png_infop>(info_);
  if (png) png_destroy_write_struct(&png, &info);
  // Still open means finish() did not reach its close, so the partial file is dropped.
  if (file_) {
    std::fclose(file_);
    std::filesystem::remove(path_ + ".partial");
  }
}

void PngWriter::row(const std::uint8_t* bytes) {
  auto png = static_cast<png_structp>(png_);
  if (setjmp(png_jmpbuf(png))) throw std::runtime_error("libpng could not write a row of " + path_);
  png_write_row(png, bytes);
}

void PngWriter::finish() {
  auto png = static_cast<png_structp>(png_);
  auto info = static_cast<png_infop>(info_);
  if (setjmp(png_jmpbuf(png))) throw std::runtime_error("libpng could not end " + path_);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  png_ = info_ = nullptr;
  // Closing flushes the last buffered bytes, so a full disk may show only here, before the rename.
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!closed) throw std::runtime_error("cannot write " + path_ + ".partial");
  std::filesystem::rename(path_ + ".partial", path_);
}

}  // namespace vemo::bench
