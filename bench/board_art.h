// Board-like artwork for the benchmark: a panel of boards with pads of
// surface-mount and through-hole parts, tracks with 45-degree bends, vias,
// board outlines and copper pours with clearances, drawn antialiased at a
// given resolution. The same seed and size always give the same picture.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "canvas.h"

namespace vemo::bench {

class BoardLayout;

// The panel laid out once (its shapes, a few megabytes even for a large
// panel), then drawn band by band: each band holds exactly the rows that a
// canvas of the whole panel would hold, and bands may be drawn at the same
// time on several threads.
class BoardPanel {
 public:
  BoardPanel(std::uint32_t width, std::uint32_t height, double dpi, std::uint32_t seed);
  ~BoardPanel();
  // Draws what falls on the band's rows; the band is as wide as the panel.
  void draw(Canvas& band) const;

 private:
  double scale_;
  std::vector<std::shared_ptr<const BoardLayout>> boards_;
};

}  // namespace vemo::bench
