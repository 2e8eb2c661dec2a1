// A PNG read one row at a time straight into the one-bit raster, keeping
// nothing of the picture but its bits: a fraction of the time and memory of
// loading it whole.
//
// The image library decodes PNG with the system's libpng; this reader asks
// libpng for exactly the same transformations (gamma correction included),
// so that the decoded samples are the library's, and then applies the
// library's reduction to one bit: grey values from 127 lit, colours by the
// library's luminance, 16-bit samples by their top byte, one-bit pictures
// with their stored bits, alpha and transparency ignored.
//
// `progress`, when given, is told of every row placed, in order, unless the
// picture is interlaced (its rows come in passes); a read that starts over
// with libpng's own inflater begins it again.
#pragma once

#include <optional>

#include "picture/raster_size.h"
#include "picture/recorded_resolution.h"
#include "raster/binary_raster.h"
#include "system/memory.h"

namespace vemo {

struct PngRows {
  enum Outcome {
    kRead,      // the raster, as the library path gives it
    kRefused,   // libpng stopped with an error: damaged (the library path decides)
    kTooLarge,  // the one-bit raster and `beside` do not fit in memory
    kNotMine,   // not a PNG, or memory ran out: for the library path
  };
  Outcome outcome;
  BinaryRaster raster;
  std::optional<RecordedResolution> recorded{};  // kRead: what the file records
  // kRead: whether ISA-L inflated the image data ahead of libpng, or
  // libpng's own zlib did, the file read again after the feed gave up.
  bool inflatedAhead = false;
};

PngRows readPngRows(const char* path, const MemoryBeside& beside, const OnRasterSize& onSize = {},
                    ReadingProgress* progress = nullptr);

}  // namespace vemo
