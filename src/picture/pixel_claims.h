// What a picture's header claims its pixels take, for the formats whose
// pixel data has a size that follows from the header alone: uncompressed
// and bit-field BMP, PBM, PGM and PPM (plain and binary), PFM, uncompressed Targa and
// standard Sun raster. The image library fills a picture's memory before it
// reads a row, so a file of a hundred bytes that claims a picture of
// gigabytes would cost gigabytes before it is found cut short; checked
// against the file's size first, it costs nothing.
#pragma once

#include <FreeImage.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace vemo {

// The least size a whole file of `format` with these first bytes has: a
// lower bound (headers counted at their smallest), so that a file shorter
// than it is certainly cut short. The largest value where the library
// cannot read such pixels whole (a BMP stored bottom-up whose rows take 4
// GiB or more, which it reads in one call whose size wraps). Nothing where
// the format's pixel data does not follow from its header, or `head` is too
// short to tell: the library decides.
std::optional<std::uint64_t> leastFileBytes(FREE_IMAGE_FORMAT format, std::string_view head);

}  // namespace vemo
