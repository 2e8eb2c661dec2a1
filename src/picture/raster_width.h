// Told a picture's width once it is known and its rows are about to be
// read: what depends on nothing else can be made while the rows are read.
#pragma once

#include <cstdint>
#include <functional>

namespace vemo {

using OnRasterWidth = std::function<void(std::uint32_t width)>;

}  // namespace vemo
