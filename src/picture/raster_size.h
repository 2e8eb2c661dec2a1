// Told a picture's size once it is known and its rows are about to be
// read: what depends on nothing else can be made while the rows are read.
#pragma once

#include <cstdint>
#include <functional>

namespace vemo {

using OnRasterSize = std::function<void(std::uint32_t width, std::uint32_t height)>;

}  // namespace vemo
