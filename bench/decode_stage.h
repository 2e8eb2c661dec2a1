// The decode limit of a PNG conversion: the decoder the converter reads PNG
// with (libpng), set up by the converter's own set-up (engrave/png_setup.h:
// the same read function, the same transformations, the gamma) and with
// benign errors allowed as its row reader allows them, every row read with
// png_read_row into one row buffer and the chunks after the image read;
// nothing else, no threshold and no raster. Then, as the library pipeline,
// writing a file as large as the machine program.
#pragma once

#include <cstdint>

namespace vemo::bench {

// The process exit statuses of the decode child.
enum DecodeStatus {
  kDecodeDone = 0,
  kDecodeNotPng = 3,
  kDecodeRefused = 4,  // libpng stopped with an error
  kDecodeWriteFailed = 5,
};

int runDecode(const char* imagePath, const char* outputPath, std::uint64_t bytes);

}  // namespace vemo::bench
