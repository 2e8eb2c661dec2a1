// The PNG rows reader against the library path on mutated PNG files: a file
// that one of them reads and the other refuses, that they read to other
// sizes or other bits, or a PNG that the rows reader leaves to the library
// without judging it, is a finding.
//
// The input is the whole file. Only files with the PNG signature are
// compared (readBinaryRaster gives no other file to the rows reader), and
// only pictures of at most 2^20 pixels whose chunks claim at most 1 MiB
// each: the library fills a picture's memory before it decodes a row, and
// claimed sizes of gigabytes would make runs slow and trip the fuzzer's
// memory limit.
//
// Neither libpng nor the library is built for coverage, and a byte changed
// at random almost always breaks a chunk's checksum, which both refuse at
// once. So most mutations are made inside the format: to one chunk's data,
// or to the decompressed image data, and the checksums are then made to
// match; the rest are plain byte mutations, checksums and all.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "picture/image_library.h"
#include "support/memory_file.h"
#include "support/png_builder.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::uint32_t bigEndianAt(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Whether the file claims far more than it holds: a picture of more than
// 2^20 pixels in its header (libpng reads no file whose first chunk is not
// IHDR), or a chunk of more than 1 MiB. libpng allocates the whole length of
// a text chunk before it reads it (and finds the file ended, in both
// readers); under AddressSanitizer each such allocation leaves its shadow
// memory behind, and a long run would reach the fuzzer's memory limit.
bool claimsTooMuch(const std::uint8_t* data, std::size_t size) {
  if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0 &&
      std::uint64_t{bigEndianAt(data + 16)} * bigEndianAt(data + 20) > (1u << 20))
    return true;
  for (std::size_t at = sizeof kSignature; at + 4 <= size; at += 12 + std::size_t{bigEndianAt(data + at)})
    if (bigEndianAt(data + at) > (1u << 20)) return true;
  return false;
}

// ---------------------------------------------------------------- mutator

// A file taken apart into its chunks, and whatever follows the last whole one.
struct Chunks {
  struct Chunk {
    std::string type, data, crc;
  };
  std::vector<Chunk> list;
  std::string tail;
};

bool parse(const std::uint8_t* data, std::size_t size, Chunks& chunks) {
  if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) return false;
  std::size_t at = sizeof kSignature;
  while (at + 12 <= size) {
    const std::uint32_t length = bigEndianAt(data + at);
    if (length > size - at - 12) break;
    const char* p = reinterpret_cast<const char*>(data + at);
    chunks.list.push_back({std::string(p + 4, 4), std::string(p + 8, length), std::string(p + 8 + length, 4)});
    at += 12 + length;
  }
  chunks.tail.assign(reinterpret_cast<const char*>(data + at), size - at);
  return !chunks.list.empty();
}

std::string bigEndian(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

// The chunks' checksums made to match their new contents.
std::string assemble(const Chunks& chunks) {
  std::string file(reinterpret_cast<const char*>(kSignature), sizeof kSignature);
  for (const Chunks::Chunk& c : chunks.list) {
    const std::string body = c.type + c.data;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    file += bigEndian(static_cast<std::uint32_t>(c.data.size())) + body + bigEndian(static_cast<std::uint32_t>(crc));
  }
  return file + chunks.tail;
}

// `bytes` mutated by libFuzzer's own mutations, growing by up to a half.
void mutateBytes(std::string& bytes) {
  const std::size_t size = bytes.size();
  bytes.resize(size + size / 2 + 16);
  bytes.resize(LLVMFuzzerMutate(reinterpret_cast<std::uint8_t*>(bytes.data()), size, bytes.size()));
}

// The image data of all IDATs decompressed (at most 1 MiB of it), empty
// when it does not decompress.
std::string imageData(const Chunks& chunks) {
  std::string packed, raw(1 << 20, '\0');
  for (const Chunks::Chunk& c : chunks.list)
    if (c.type == "IDAT") packed += c.data;
  uLongf size = raw.size();
  const int status = uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
                                reinterpret_cast<const Bytef*>(packed.data()), packed.size());
  if (status != Z_OK && status != Z_BUF_ERROR) return "";
  raw.resize(size);
  return raw;
}

// The decompressed image data mutated and compressed again into the first
// IDAT, the other IDATs left out.
bool mutateImageData(Chunks& chunks) {
  std::string raw = imageData(chunks);
  if (raw.empty()) return false;
  mutateBytes(raw);
  uLongf size = compressBound(raw.size());
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), raw.size(),
                1) != Z_OK)
    return false;
  packed.resize(size);
  bool first = true;
  std::erase_if(chunks.list, [&](Chunks::Chunk& c) {
    if (c.type != "IDAT") return false;
    if (first) c.data = packed;
    return !std::exchange(first, false);
  });
  return true;
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned seed) {
  std::minstd_rand random(seed);
  Chunks chunks;
  const unsigned way = random() % 8;  // 0: bytes; 1 to 3: a chunk's data; 4: a chunk's type; 5 to 7: the image data
  if (way == 0 || !parse(data, size, chunks)) return LLVMFuzzerMutate(data, size, maxSize);
  if (way >= 5 && !mutateImageData(chunks)) return LLVMFuzzerMutate(data, size, maxSize);
  if (way < 5) {
    Chunks::Chunk& c = chunks.list[random() % chunks.list.size()];
    if (way == 4)
      c.type[random() % 4] ^= 0x20;  // ancillary and critical, public and private
    else
      mutateBytes(c.data);
  }
  const std::string file = assemble(chunks);
  if (file.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  std::memcpy(data, file.data(), file.size());
  return file.size();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) return 0;
  if (claimsTooMuch(data, size)) return 0;
  static const vemo::testing::MemoryFile file("png_rows_fuzz");
  file.write(data, size);
  vemo::useImageLibrary();
  // Not inside a QuietOutput: a sanitizer's report must reach standard
  // error, and nothing here prints (the library's messages are off, and the
  // rows reader's libpng handlers are silent).
  const vemo::testing::ReaderComparison comparison = vemo::testing::compareReaders(file.path());
  const char* finding = nullptr;
  if (comparison.verdict == vemo::testing::ReaderComparison::kDiffer) finding = comparison.difference.c_str();
  if (comparison.verdict == vemo::testing::ReaderComparison::kLibraryOnly)
    finding = "the rows reader leaves a PNG to the library";
  if (finding) {
    std::fprintf(stderr, "png_rows_fuzz: %s (%zu bytes)\n", finding, size);
    std::abort();
  }
  return 0;
}
