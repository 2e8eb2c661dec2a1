// libpng set up as the image library sets it up when it loads a PNG: the
// same reads, the same transformations, the same gamma correction.
#pragma once

#include <png.h>

#include <cstdio>

namespace vemo {

// Errors jump back to the caller's setjmp; warnings are dropped.
[[noreturn]] void jumpOnPngError(png_structp png, png_const_charp message);
void dropPngWarning(png_structp png, png_const_charp message);

// Reads from `file` as the library reads: a read that cannot fill its whole
// request fails.
void readPngFrom(png_structp png, std::FILE* file);

// After png_read_info: the transformations the library asks for when it
// loads a PNG with no flags, but for the two that only reorder bytes (BGR
// order, little-end 16-bit samples); then the row layout is updated.
void transformAsTheLibrary(png_structp png, png_infop info);

}  // namespace vemo
