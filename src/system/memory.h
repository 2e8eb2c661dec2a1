// How much memory a run can still have, and what reading a picture needs
// of it beside the picture itself.
#pragma once

namespace vemo {

// What the rest of a run needs in memory beside the picture, its working
// copies and its one-bit raster: so much a column, so much a pixel, and so
// much in all.
struct MemoryBeside {
  long double perColumn = 0;
  long double perPixel = 0;
  long double fixed = 0;

  long double of(long double width, long double height) const {
    return width * perColumn + width * height * perPixel + fixed;
  }
};

// What the system reports as available (reclaimable caches included) plus
// free swap; all of the physical memory when that report cannot be read.
long double availableMemoryBytes();

}  // namespace vemo
