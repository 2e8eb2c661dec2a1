// What a PNG header says of the image data that follows it: how many bytes
// it inflates to, and how long libpng lets an IDAT chunk of it be.
#pragma once

#include <cstdint>

namespace vemo {

struct PngImageData {
  // Every row with its filter byte, pass by pass in an interlaced picture
  // (a pass without rows or columns has none).
  std::uint64_t bytes;
  // The longest IDAT chunk libpng reads for such a picture (it reads
  // longer ones too when its chunk size limit is larger): the image data
  // as if it took two bytes a sample, and the deflate stream's overhead.
  std::uint64_t longestChunk;
};

// From the header's fields: width, height, bits a sample, samples a pixel.
PngImageData pngImageData(std::uint32_t width, std::uint32_t height, unsigned bitDepth, unsigned channels,
                          bool interlaced);

}  // namespace vemo
