// Reading a picture file's bytes at a place, outside the image library's
// load: the checks made of a file before the library reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vemo {

// `readAt(offset, buffer, size)` reads `size` bytes of the file at
// `offset`; false where they are not all there.
using ReadAt = std::function<bool(std::uint64_t offset, std::uint8_t* buffer, std::size_t size)>;

}  // namespace vemo
