// Told a picture's size once it is known and its rows are about to be
// read: what depends on nothing else can be made while the rows are read.
// A reader of rows from the top tells its progress too, where asked.
#pragma once

#include <cstdint>
#include <functional>

#include "raster/reading_progress.h"

namespace vemo {

using OnRasterSize = std::function<void(std::uint32_t width, std::uint32_t height)>;

}  // namespace vemo
