// Board-like artwork for the benchmark: a panel of boards with pads of
// surface-mount and through-hole parts, tracks with 45-degree bends, vias,
// board outlines and copper pours with clearances, drawn antialiased at a
// given resolution. The same seed and size always give the same picture.
#pragma once

#include <cstdint>

#include "canvas.h"

namespace vemo::bench {

void drawBoardPanel(Canvas& canvas, double dpi, std::uint32_t seed);

}  // namespace vemo::bench
