/*
 * Applies at most one mirroring and then the inversion to the caller's raster itself.
 */
#include "raster/board_turn.h"

namespace vemo {

void prepareRaster(BinaryRaster& raster, const Options& options) {
  if (options.mirror == Mirror::kX) raster.mirrorColumns();
  if (options.mirror == Mirror::kY) raster.mirrorRows();
  if (options.negative) raster.invert();
}

}  // namespace vemo
