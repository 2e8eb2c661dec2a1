// TIFF files written byte by byte for the tests: uncompressed, little-endian,
// every pixel tag set to what a test needs, whether or not a writer would
// ever set it so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vemo::testing {

struct TiffPicture {
  std::uint32_t width = 40, height = 30;
  std::uint16_t photometric = 1;  // black is zero
  std::uint16_t bitsPerSample = 1, samplesPerPixel = 1;
  std::uint16_t planarConfig = 1;  // 2: each sample in planes of its own
  std::optional<std::uint16_t> sampleFormat{};
  std::uint32_t tileSide = 0;  // square tiles of this side; strips where 0
  bool exif = false;           // an (empty) Exif directory hung on this one
};

// One file of the pictures in a chain of directories, the first picture
// first, and `subdirectory` a subdirectory of the first. Pixel bytes are a
// fixed pattern; a palette picture has a colour map of grey steps.
std::string tiffFileOf(const std::vector<TiffPicture>& chain,
                       const std::optional<TiffPicture>& subdirectory = std::nullopt);

}  // namespace vemo::testing
