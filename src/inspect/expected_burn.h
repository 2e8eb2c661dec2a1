// Which pixels the converter's rules say a program burns, worked out pixel
// by pixel from the thresholded artwork.
//
// Rows: all with Y compensation 0; all but the top row with 1; all but the
// top and bottom rows with 2; none burn with any other value. A pixel can
// be burned when it is lit and so are, with Y compensation 1, the pixel
// above it and, with 2, the pixels above and below it. Each stretch of such
// pixels in a row is one run. A run that reaches the row's last column is
// burned; any other is burned only when its end, pulled in by half the X
// compensation and cut down to a thousandth, lies more than half a pitch
// beyond its start, pulled in and cut down the same way.
#pragma once

#include "inspect/bit_grid.h"
#include "settings/settings.h"

namespace vemo::inspect {

BitGrid expectedBurn(const BitGrid& lit, const Settings& settings);

}  // namespace vemo::inspect
