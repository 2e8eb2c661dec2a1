// Runs that only the row's end closes, written the way their row goes.
//
// Such a run takes no compensation at its end, so that one in the last
// column (in the last two at fine pitches) ends before it starts: written
// start first, as the program without options has it, its burning move
// goes back against the row, and a controller stops twice for it. Programs
// of VemoOptions.cfg burn the same segment the way the row goes: left to
// right "X<row end> S0" and "X<start> <power>", right to left "X<start> S0"
// and "X<row end> <power>".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gcode/scan_geometry.h"

namespace vemo {

class RowEndRuns {
 public:
  // For rows of `width` columns placed by `geometry`, swept right to left
  // when `reversed`; `burnSuffix` follows the burning move's X (empty when
  // the power text is handed to the program apart).
  RowEndRuns(const ScanGeometry& geometry, std::uint32_t width, bool reversed, std::string_view burnSuffix);

  // Whether a run opened at column x and closed by the row's end goes back.
  bool goesBack(std::uint32_t x) const { return x >= firstBack_ && x < width_; }
  // Its two moves, the way the row goes: to where it starts burning at
  // power 0 ("X.. S0" and its line feed), then the burning move ("X.." and
  // the burn suffix).
  std::string_view approach(std::uint32_t x) const { return moves_[x - firstBack_].approach; }
  std::string_view burn(std::uint32_t x) const { return moves_[x - firstBack_].burn; }

 private:
  struct Moves {
    std::string approach, burn;
  };
  std::uint32_t width_, firstBack_;
  std::vector<Moves> moves_;  // from column firstBack_ on
};

}  // namespace vemo
