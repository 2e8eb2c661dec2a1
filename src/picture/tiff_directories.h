// The pixel layouts of the TIFF directories the image library reads for a
// picture: the first, and those it may take a thumbnail from (the next
// directory where the first has Exif tags, and the first subdirectory).
// libtiff reads them, as it does for the library.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "picture/read_at.h"
#include "picture/tiff_layout.h"

namespace vemo {

// Nothing where libtiff cannot open the file (the image library then
// refuses it as well) or cannot be opened itself.
std::optional<std::vector<TiffLayout>> tiffLayouts(const ReadAt& readAt, std::uint64_t size);

}  // namespace vemo
