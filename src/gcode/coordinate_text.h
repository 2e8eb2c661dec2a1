// The text of a coordinate of the machine program: exactly formatSingle's
// text (seven significant digits, trailing zeros removed), worked out with
// integer arithmetic for the values that coordinates take, which is many
// times quicker than the general formatter. Other values go to it.
#pragma once

#include "numtext/numtext.h"

namespace vemo {

// Writes at most kMaxNumberText bytes at `out` and returns the end.
char* coordinateTextTo(char* out, float value);

}  // namespace vemo
