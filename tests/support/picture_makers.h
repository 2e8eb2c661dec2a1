// Valid picture files of every format the image library reads here, in
// every colour type and depth each format takes: saved by the library where
// it can save the format, written byte by byte otherwise. Only files that
// the library loads whole and, where the format keeps every pixel, to the
// picture they were made from are given.
//
// Left out: JPEG-XR, which the library reads no file of in this build (its
// own writer fails too); one-bit PICT, on which the library itself crashes;
// Sun rasters of 32 bits and odd width, which it misreads (see
// oddWidthSunRaster); its own RLE8 BMP files, which it refuses.
#pragma once

#include <FreeImage.h>

#include <ostream>
#include <string>
#include <vector>

namespace vemo::testing {

struct MadePicture {
  std::string name;  // format, depth or kind, size and coding: "TIFF_8bit_9x5_lzw"
  // The format it was made as. (The library detects every PNM file as
  // FIF_PBM; one loader reads all six.)
  FREE_IMAGE_FORMAT format;
  std::string extension;
  std::string bytes;
  unsigned width, height;
  // The one-bit raster after the threshold at 127, top row first, '1' lit:
  // the stored bits of a one-bit picture. Empty where the coding loses
  // detail or the samples are scaled (JPEG, floating point, ...).
  std::vector<std::string> lit;
};

// The files of one format, the same bytes on every run.
std::vector<MadePicture> madePictures(FREE_IMAGE_FORMAT format);

// Every format madePictures makes files of, with a name for each.
struct MadeFormat {
  const char* name;
  FREE_IMAGE_FORMAT format;
  friend void PrintTo(const MadeFormat& made, std::ostream* os) { *os << made.name; }
};
const std::vector<MadeFormat>& madeFormats();

// A 32-bit Sun raster of 9 x 5 pixels (odd width) made as the format says;
// the library computes its row length as for 24 bits and reads past the
// end of the file.
MadePicture oddWidthSunRaster();

// A GIF of `width` x 30 whose pixel data ends after one pixel, cleanly: a
// clear code, one pixel and, `withEndCode`, the end code.
std::string gifEndingAfterOnePixel(unsigned width, bool withEndCode);

}  // namespace vemo::testing
