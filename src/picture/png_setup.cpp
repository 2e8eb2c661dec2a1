/*
 * Connects a libpng read to a stdio file and chooses the sample transformations from the picture's
 * header. The info must already hold the chunks before the image data, and no row may be read yet.
 */
#include "picture/png_setup.h"

namespace vemo {
namespace {

void readWhole(png_structp png, png_bytep data, std::size_t size) {
  auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
  // Reads one item of `size` bytes, so a short read fails too; a zero size would make fread return
  // 0.
  if (size > 0 && std::fread(data, size, 1, file) != 1) png_error(png, "Read error");
}

}  // namespace

// Needs a live setjmp on `png`; the message is dropped.
void jumpOnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void dropPngWarning(png_structp, png_const_charp) {}

void readPngFrom(png_structp png, std::FILE* file) { png_set_read_fn(png, file, readWhole); }

void transformAsTheLibrary(png_structp png, png_infop info) {
  const int colour = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  const int pixelDepth = depth * png_get_channels(png, info);
  const bool transparent = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  switch (colour) {
    case PNG_COLOR_TYPE_GRAY:
      if (depth < 8) {
        // Grey of 1 or 4 bits without tRNS stays packed.
        if (pixelDepth == 2 || transparent) png_set_expand_gray_1_2_4_to_8(png);
      } else if (depth == 16 && transparent) {
        png_set_tRNS_to_alpha(png);
        png_set_gray_to_rgb(png);
      }
      break;
    case PNG_COLOR_TYPE_RGB:
      if (transparent) png_set_tRNS_to_alpha(png);
      break;
    case PNG_COLOR_TYPE_PALETTE:
      if (pixelDepth == 2 || (transparent && pixelDepth < 8)) png_set_packing(png);
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      png_set_gray_to_rgb(png);
      break;
  }
  double gamma = 0;
  if (png_get_valid(png, info, PNG_INFO_gAMA) && png_get_gAMA(png, info, &gamma)) png_set_gamma(png, 2.2, gamma);
  // Comes last, so that `info` gives the row size after the transformations.
  png_read_update_info(png, info);
}

}  // namespace vemo
