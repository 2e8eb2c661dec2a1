// The BMP rows reader against the library path on mutated BMP files: a file
// that the rows reader reads and the library refuses, or that they read to
// other sizes or other bits, is a finding. A file the rows reader leaves to
// the library is not: it takes only the plain layouts, on purpose.
//
// The input is the whole file; only pictures of at most 2^20 pixels by
// their header are compared (the library fills a picture's memory before it
// reads a row). Most mutations are made to the header's fields, set to the
// values each field tells apart; the rest are plain byte mutations.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "picture/image_library.h"
#include "support/bmp_builder.h"
#include "support/memory_file.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

std::uint32_t littleEndianAt(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// The OS/2 header (12 bytes) gives the sides in 16 bits, the others in 32.
bool claimsTooMuch(const std::uint8_t* data, std::size_t size) {
  if (size < 26) return false;
  std::int64_t w, h;
  if (littleEndianAt(data + 14) == 12) {
    w = data[18] | data[19] << 8, h = data[20] | data[21] << 8;
  } else {
    const auto width = static_cast<std::int32_t>(littleEndianAt(data + 18));
    const auto height = static_cast<std::int32_t>(littleEndianAt(data + 22));
    w = width < 0 ? -std::int64_t{width} : width, h = height < 0 ? -std::int64_t{height} : height;
  }
  return w * h > (1 << 20);
}

// A header field: where it is, how wide, and values worth trying in it.
struct Field {
  std::size_t at, bytes;
  std::uint32_t values[6];
};
constexpr Field kFields[] = {
    {2, 4, {0, 1, 54, 0x7FFFFFFF, 0xFFFFFFFF, 1000}},            // file size
    {10, 4, {0, 14, 54, 58, 118, 1078}},                         // where the rows start
    {14, 4, {12, 40, 52, 64, 108, 124}},                         // header size
    {18, 4, {0, 1, 7, 33, 0xFFFFFFFF, 0x80000000}},              // width
    {22, 4, {0, 1, 3, 0xFFFFFFFF, 0xFFFFFFFD, 0x80000000}},      // height
    {26, 2, {0, 1, 2, 0xFFFF, 1, 1}},                            // planes
    {28, 2, {1, 4, 8, 16, 24, 32}},                              // bits a pixel
    {30, 4, {0, 1, 2, 3, 4, 6}},                                 // compression
    {46, 4, {0, 1, 2, 16, 256, 257}},                            // colours used
    {54, 4, {0x7C00, 0xF800, 0xFF0000, 0xFF, 0, 0xFFFFFFFF}},    // red mask
    {58, 4, {0x03E0, 0x07E0, 0xFF00, 0x00FF00, 0, 0xFFFFFFFF}},  // green mask
    {62, 4, {0x001F, 0x001F, 0xFF, 0xFF0000, 0, 0xFFFFFFFF}},    // blue mask
};

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned seed) {
  std::minstd_rand random(seed);
  const Field& field = kFields[random() % std::size(kFields)];
  if (random() % 4 == 0 || size < field.at + field.bytes) return LLVMFuzzerMutate(data, size, maxSize);
  const std::uint32_t value = field.values[random() % 6];
  for (std::size_t i = 0; i < field.bytes; ++i) data[field.at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || data[0] != 'B' || data[1] != 'M' || claimsTooMuch(data, size)) return 0;
  static const vemo::testing::MemoryFile file("bmp_rows_fuzz");
  file.write(data, size);
  vemo::useImageLibrary();
  // Not inside a QuietOutput: a sanitizer's report must reach standard
  // error, and nothing here prints (the library's messages are off).
  const vemo::testing::BmpComparison comparison = vemo::testing::compareBmpReaders(file.path());
  if (comparison.verdict == vemo::testing::BmpComparison::kDiffer) {
    std::fprintf(stderr, "bmp_rows_fuzz: %s (%zu bytes)\n", comparison.difference.c_str(), size);
    std::abort();
  }
  return 0;
}
