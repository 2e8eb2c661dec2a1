// Rasters drawn as text for the tests: one string per row, top row first,
// '1' for lit and anything else for dark.
#pragma once

#include <string>
#include <vector>

#include "engrave/binary_raster.h"

namespace vemo::testing {

BinaryRaster rasterOf(const std::vector<std::string>& rows);

}  // namespace vemo::testing
