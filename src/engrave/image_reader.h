// Reading the board picture and reducing it to one bit per pixel.
#pragma once

#include <optional>
#include <string>

#include "engrave/binary_raster.h"
#include "engrave/memory.h"
#include "engrave/raster_width.h"
#include "engrave/recorded_resolution.h"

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
  };
  BinaryRaster raster;
  Outcome outcome;
  Problem problem = kNoProblem;
  int error = 0;
  // What the file records, where it records a resolution (the image
  // library reports one for every picture it loads).
  std::optional<RecordedResolution> recorded{};
};

// Loads the image (format from its contents, else from its extension),
// reverses its rows so that row 0 is the top row as displayed and
// thresholds it at 127, as the image library does. PNG and BMP pictures
// are read row by row into the one-bit raster, with the same result and
// without the library. Refuses damaged files, and pictures that leave too
// little memory for `beside`. kLibraryMissing: the picture needs the
// library, which cannot be opened (imageLibraryFailure() says why). Prints
// nothing. `onWidth` is told the width when the rows readers start on the
// rows (the library path does not tell it).
RasterReading readBinaryRaster(const std::string& imagePath, const MemoryBeside& beside = {},
                               const OnRasterWidth& onWidth = {});

}  // namespace vemo
