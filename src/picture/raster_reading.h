// What reading a picture gives: the one-bit raster, or why there is none.
#pragma once

#include <optional>

#include "picture/recorded_resolution.h"
#include "raster/binary_raster.h"

namespace vemo {

struct RasterReading {
  enum Outcome { kRead, kFormatUnknown, kUnreadable, kLibraryMissing };
  // Why the picture was not read.
  enum Problem {
    kNoProblem,
    kCannotOpen,  // the file cannot be opened: `error` is the system's error number
    kNotAFile,    // a folder, a FIFO, a device
    kDamaged,     // damaged or cut short
    kTooLarge,    // too large for the memory
    kTiffLayout,  // a TIFF whose pixels the image library would copy outside its memory
  };
  BinaryRaster raster;
  Outcome outcome;
  Problem problem = kNoProblem;
  int error = 0;
  // What the file records, where it records a resolution (the image
  // library reports one for every picture it loads).
  std::optional<RecordedResolution> recorded{};
};

}  // namespace vemo
