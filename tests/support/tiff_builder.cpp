/*
 * Builds TIFF files in memory as a string of bytes, from descriptions of pictures. Writer appends
 * little-endian numbers and can overwrite an offset written earlier. For each picture,
 * writePicture appends the pixel chunks and then a directory that points back at them, so those
 * offsets are known when they are needed. The link from one directory to the next points forward
 * instead, so it is first written as 0 and tiffFileOf patches it once the next directory has its
 * place.
 */
#include "support/tiff_builder.h"

#include <algorithm>

namespace vemo::testing {
namespace {

constexpr std::uint16_t kShort = 3, kLong = 4;

struct Entry {
  std::uint16_t tag, type;
  std::vector<std::uint32_t> values;
};

class Writer {
 public:
  std::size_t size() const { return bytes_.size(); }
  void align() {
    if (bytes_.size() % 2) bytes_.push_back('\0');
  }
  void u16(std::uint16_t v) {
    bytes_.push_back(static_cast<char>(v & 0xFF));
    bytes_.push_back(static_cast<char>(v >> 8));
  }
  void u32(std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v & 0xFFFF));
    u16(static_cast<std::uint16_t>(v >> 16));
  }
  void raw(const std::string& data) { bytes_ += data; }
  // The four bytes must already have been written: this overwrites them and does not extend the
  // file.
  void patch32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  }
  const std::string& bytes() const { return bytes_; }

  struct Placed {
    std::size_t start, next;  // the directory, and its next-directory offset
  };

  // A directory of `entries`, with the values that do not fit in an entry
  // written before it.
  Placed directory(std::vector<Entry> entries) {
    // TIFF wants a directory's entries in ascending tag order; sorting here lets callers list them
    // in any order.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    // Offset of each entry's values, or 0 where they fit in the entry's own four bytes: two shorts
    // stay inside, three take 6 bytes and go outside.
    std::vector<std::uint32_t> outside(entries.size(), 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      if (e.values.size() * (e.type == kShort ? 2 : 4) <= 4) continue;
      align();
      outside[i] = static_cast<std::uint32_t>(size());
      for (std::uint32_t v : e.values) e.type == kShort ? u16(static_cast<std::uint16_t>(v)) : u32(v);
    }
    align();
    const std::size_t start = size();
    u16(static_cast<std::uint16_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      u16(e.tag), u16(e.type), u32(static_cast<std::uint32_t>(e.values.size()));
      if (outside[i]) {  // never 0: the header comes first
        u32(outside[i]);
      } else if (e.type == kShort) {
        // Shorts fill the field from its first byte, with a zero after a lone one. An entry needs
        // at least one value, as values[0] is read unchecked.
        u16(static_cast<std::uint16_t>(e.values[0]));
        u16(e.values.size() > 1 ? static_cast<std::uint16_t>(e.values[1]) : 0);
      } else {
        u32(e.values[0]);
      }
    }
    const std::size_t next = size();
    u32(0);
    return {start, next};
  }

 private:
  std::string bytes_;
};

std::vector<std::uint32_t> repeated(std::size_t count, std::uint32_t value) {
  return std::vector<std::uint32_t>(count, value);
}

// Writes the picture's pixels, then its directory.
Writer::Placed writePicture(Writer& out, const TiffPicture& p, std::vector<Entry> extra) {
  const bool tiled = p.tileSide > 0;
  const bool planar = p.planarConfig == 2;
  const std::uint64_t across = tiled ? p.tileSide : p.width, down = tiled ? p.tileSide : p.height;
  // Rows end on a whole byte: 42 one-bit pixels take (42 + 7) / 8 = 6 bytes.
  const std::uint64_t rowBytes = (across * p.bitsPerSample * (planar ? 1 : p.samplesPerPixel) + 7) / 8;
  const std::uint64_t chunkBytes = rowBytes * down;
  // Tiles cut by the right or bottom edge count whole: 40 x 30 with side 16 gives 3 * 2 = 6.
  // Without tiles, one strip holds the full height.
  const std::uint64_t chunksPerPlane =
      tiled ? ((p.width + p.tileSide - 1) / p.tileSide) * ((p.height + p.tileSide - 1) / p.tileSide) : 1;
  const std::uint64_t chunks = chunksPerPlane * (planar ? p.samplesPerPixel : 1);
  std::vector<std::uint32_t> offsets;
  for (std::uint64_t c = 0; c < chunks; ++c) {
    out.align();
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    std::string data(chunkBytes, '\0');
    // The chunk number shifts the pattern: chunk 0 starts 0, 37, 74 and chunk 1 starts 11, 48, 85.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 37 + c * 11) & 0xFF);
    out.raw(data);
  }
  std::vector<Entry> entries{
      {256, kLong, {p.width}},
      {257, kLong, {p.height}},
      {258, kShort, repeated(p.samplesPerPixel, p.bitsPerSample)},
      {259, kShort, {1}},
      {262, kShort, {p.photometric}},
      {277, kShort, {p.samplesPerPixel}},
      {284, kShort, {p.planarConfig}},
      {static_cast<std::uint16_t>(tiled ? 324 : 273), kLong, offsets},
      {static_cast<std::uint16_t>(tiled ? 325 : 279), kLong,
       repeated(offsets.size(), static_cast<std::uint32_t>(chunkBytes))},
  };
  if (tiled) {
    entries.push_back({322, kLong, {p.tileSide}});
    entries.push_back({323, kLong, {p.tileSide}});
  } else {
    entries.push_back({278, kLong, {p.height}});
  }
  if (p.sampleFormat) entries.push_back({339, kShort, repeated(p.samplesPerPixel, *p.sampleFormat)});
  if (p.photometric == 3 && p.bitsPerSample <= 8) {
    // The three channels get the same ramp, one whole channel after another: 2 bits give 0, 21845,
    // 43690, 65535.
    const std::uint32_t colours = 1u << p.bitsPerSample;
    std::vector<std::uint32_t> map;
    for (int channel = 0; channel < 3; ++channel)
      for (std::uint32_t i = 0; i < colours; ++i) map.push_back(i * 65535 / (colours - 1));
    entries.push_back({320, kShort, map});
  }
  if (p.exif) {
    // directory() aligns too; doing it first makes exifAt the very place where that directory
    // starts.
    out.align();
    const auto exifAt = static_cast<std::uint32_t>(out.size());
    out.directory({});
    entries.push_back({34665, kLong, {exifAt}});
  }
  for (Entry& e : extra) entries.push_back(std::move(e));
  return out.directory(entries);
}

}  // namespace

// The subdirectory is written first because entry 330 of the first picture needs its offset; it is
// not linked into the chain. An empty chain leaves the header's directory offset at 0.
std::string tiffFileOf(const std::vector<TiffPicture>& chain, const std::optional<TiffPicture>& subdirectory) {
  Writer out;
  // The explicit length keeps the final zero byte, at which a plain C string would end.
  out.raw(std::string("II*\0", 4));
  out.u32(0);
  std::size_t link = 4;  // where the offset of the next directory goes
  std::optional<std::uint32_t> subAt;
  if (subdirectory) subAt = static_cast<std::uint32_t>(writePicture(out, *subdirectory, {}).start);
  for (std::size_t i = 0; i < chain.size(); ++i) {
    std::vector<Entry> extra;
    if (i == 0 && subAt) extra.push_back({330, kLong, {*subAt}});
    const Writer::Placed placed = writePicture(out, chain[i], extra);
    out.patch32(link, static_cast<std::uint32_t>(placed.start));
    // After the last picture this offset stays 0, which ends the chain.
    link = placed.next;
  }
  return out.bytes();
}

}  // namespace vemo::testing
