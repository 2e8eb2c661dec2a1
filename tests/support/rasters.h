// Rasters drawn as text for the tests: one string per row, top row first,
// '1' for lit and anything else for dark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster/binary_raster.h"

namespace vemo::testing {

BinaryRaster rasterOf(const std::vector<std::string>& rows);

// Pixel (x, y) of a raster, 0 or 1, read from its row's bits; the raster
// must hold it.
int pixelOf(const BinaryRaster& raster, std::uint32_t x, std::uint32_t y);

// Where two rasters differ: "" when they have the same size and the same
// bytes in every row, the padding after the last column included.
std::string rasterDifference(const BinaryRaster& rows, const BinaryRaster& library);

// "all lit" or "all dark" for a raster without both kinds of pixel (a test
// over such a raster proves little), else "".
std::string oneKindOnly(const BinaryRaster& raster);

}  // namespace vemo::testing
