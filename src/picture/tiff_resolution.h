// The resolution a TIFF file records in its first directory. The image
// library makes up 300 dpi for a TIFF that records none, so the tags are
// read here instead.
#pragma once

#include <optional>

#include "picture/read_at.h"
#include "picture/recorded_resolution.h"

namespace vemo {

// The X and Y resolution and their unit (inch or centimetre); nothing when
// the file records none, or no unit, or cannot be read so far.
std::optional<RecordedResolution> tiffResolution(const ReadAt& readAt);

}  // namespace vemo
