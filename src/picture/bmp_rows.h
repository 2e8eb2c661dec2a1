// An uncompressed BMP read a block of rows at a time straight into the
// one-bit raster, keeping nothing of the picture but its bits.
//
// Only the plain layouts are taken: the 40-byte Windows header, one plane,
// stored bottom-up, 1, 4, 8, 24 or 32 bits a pixel uncompressed, 16 bits as
// 5-5-5 or 5-6-5, and 32 bits with the usual masks, the file holding every
// row. Those give exactly the bits of the library
// path (the library reads the rows as they are, its flip reverses them, its
// threshold lights grey values from 127 and colours by its luminance);
// every other BMP, a damaged one among them, is left to the library, which
// decides.
#pragma once

#include <optional>

#include "picture/raster_size.h"
#include "picture/recorded_resolution.h"
#include "raster/binary_raster.h"
#include "system/memory.h"

namespace vemo {

struct BmpRows {
  enum Outcome {
    kRead,      // the raster, as the library path gives it
    kTooLarge,  // the one-bit raster and `beside` do not fit in memory
    kNotMine,   // another layout, a file short of its rows, no memory: for the library path
  };
  Outcome outcome;
  BinaryRaster raster;
  std::optional<RecordedResolution> recorded{};  // kRead: what the file records
};

BmpRows readBmpRows(const char* path, const MemoryBeside& beside, const OnRasterSize& onSize = {});

}  // namespace vemo
