// The decode limits of a PNG conversion: the decoder the converter reads
// PNG with (libpng), set up by the converter's own set-up (picture/png_setup.h:
// the same read function, the same transformations, the gamma) and with
// benign errors allowed as its row reader allows them, every row read with
// png_read_row into one row buffer and the chunks after the image read;
// nothing else, no threshold and no raster. Then, as the library pipeline,
// writing a file as large as the machine program.
//
// Two of them: with libpng's own zlib inflating the image data, as the
// image library and the converter's fallback read it; and with the image
// data inflated by ISA-L ahead of libpng (picture/png_feed.h), as the
// converter reads a sound file, its checks beside it included.
#pragma once

#include <cstdint>

namespace vemo::bench {

// The process exit statuses of the decode child.
enum DecodeStatus {
  kDecodeDone = 0,
  kDecodeNotPng = 3,
  kDecodeRefused = 4,  // libpng stopped with an error, or the feed gave up
  kDecodeWriteFailed = 5,
};

enum class Inflater { kZlib, kIsal };

int runDecode(Inflater inflater, const char* imagePath, const char* outputPath, std::uint64_t bytes);

}  // namespace vemo::bench
