/*
 * Makes a fixed list of PNG files, valid, odd and damaged, each with the outcome expected of the
 * library. makeBase draws a random picture; the variant functions lay out its chunks, edit the
 * list or the finished bytes, and pass the file to an Add callback that pngVariants supplies to
 * name and store it. Chunk edits come before pngOf, which computes the checksums, so an edited
 * chunk still has a matching one unless badCrc is set. One Dice goes through all the random steps,
 * so an added, removed or reordered draw changes the files made after it.
 */
#include "support/png_variants.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace vemo::testing {

using namespace std::string_literals;

namespace {

// Random numbers from a fixed seed, so that a failing file comes out again on the next run. The
// plain remainder matters: the sequence of std::mt19937 is laid down by the standard, while that
// of the standard distributions may differ between libraries.
class Dice {
 public:
  // A bound of 0 gives 0 without a draw, which also avoids a division by zero.
  unsigned below(unsigned n) { return n ? static_cast<unsigned>(generator_() % n) : 0; }

 private:
  std::mt19937 generator_{20240611};
};

struct ColourDepth {
  int colour, depth;
};
// The fifteen pairs of colour type and depth that PNG allows. editedVariants picks from them with
// below(15), so a change in their number must be made there too.
const ColourDepth kAllTypes[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                                 {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

// A picture to vary, with its palette chunk for a palette picture.
struct Base {
  std::string name;
  PngPicture picture;
  // Empty for the other colour types, so code that counts chunks adds its size, 0 or 1.
  std::vector<PngChunk> palette;
};

// Random samples, many of them near the threshold and at the extremes, so
// that both bit values come out; palettes of greys, colours and colours near
// the threshold, sometimes with fewer entries than the indices used.
Base makeBase(ColourDepth type, std::uint32_t width, std::uint32_t height, Dice& dice) {
  Base base{"type " + std::to_string(type.colour) + " depth " + std::to_string(type.depth) + " " +
                std::to_string(width) + "x" + std::to_string(height),
            PngPicture(width, height, type.colour, type.depth),
            {}};
  // The largest sample: 1 at depth 1, 65535 at depth 16.
  const unsigned top = (1u << type.depth) - 1;
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x)
      for (int c = 0; c < base.picture.channels(); ++c) {
        unsigned value = dice.below(top + 1);
        // A quarter of the samples go to each special mode and half stay as drawn. Below depth 8
        // mode 0 changes nothing, as there is no finer level near the threshold to pick.
        const unsigned mode = dice.below(4);
        if (mode == 0 && type.depth == 8) value = 120 + dice.below(15);
        // The high byte lies between 120 and 134 and the low byte is free, so the 16-bit value is
        // near the threshold whichever way it is reduced to 8 bits.
        if (mode == 0 && type.depth == 16) value = (120 + dice.below(15)) << 8 | dice.below(256);
        // Either 0 or the largest sample.
        if (mode == 1) value = dice.below(2) * top;
        base.picture.setSample(x, y, c, value);
      }
  if (type.colour == kPngPalette) {
    const unsigned indices = 1u << type.depth;
    // One time in three the palette is short: at depth 4 it has 16 / 2 + 1 = 9 entries, and the
    // indices 9 to 15 point past it. At depth 1 this gives 2 entries, which is still the full
    // palette.
    const unsigned entries = dice.below(3) == 0 ? indices / 2 + 1 : indices;
    std::vector<std::uint32_t> colours;
    for (unsigned i = 0; i < entries; ++i) {
      const unsigned kind = dice.below(3);
      if (kind == 0)
        colours.push_back(dice.below(256) * 0x010101u);
      else if (kind == 1)
        colours.push_back(dice.below(1u << 24));
      else
        colours.push_back((120 + dice.below(15)) << 16 | (120 + dice.below(15)) << 8 | (120 + dice.below(15)));
    }
    base.palette.push_back({"PLTE", paletteData(colours)});
  }
  return base;
}

std::vector<PngChunk> withPalette(const Base& base, std::vector<PngChunk> before) {
  // PLTE goes ahead of the extra chunks because tRNS and bKGD must follow it in a palette picture.
  // The resulting order is IHDR, PLTE, extras, IDATs.
  before.insert(before.begin(), base.palette.begin(), base.palette.end());
  return before;
}

std::vector<PngChunk> chunksOfBase(const Base& base, PngLayout layout) {
  // The layout is a copy, so adding the palette leaves the caller's own untouched. Callers must
  // not add the base palette themselves, or it would appear twice.
  layout.before = withPalette(base, layout.before);
  return chunksOf(base.picture, layout);
}

// tRNS data: of the first pixel's value (kind 0), of any value (1), or of a
// length grey and RGB pictures do not take (2; three entries of a palette).
// Pictures with alpha take no tRNS at all: for them, two zero bytes.
std::string transparencyOf(const PngPicture& p, int kind, Dice& dice) {
  const unsigned top = (1u << p.bitDepth()) - 1;
  // PNG stores these values in two bytes per channel whatever the depth. Kind 0 copies pixel (0,
  // 0), so at least that pixel matches the transparent colour.
  auto value = [&](int channel) { return bigEndian(kind == 0 ? p.sample(0, 0, channel) : dice.below(top + 1), 2); };
  // Grey takes 2 bytes and RGB 6, so 3 and 5 are both wrong lengths. This return comes before the
  // switch and so serves the alpha types as well, with 3 bytes.
  if (kind == 2) return std::string(p.colourType() == kPngRgb ? 5 : 3, '\x01');
  switch (p.colourType()) {
    case kPngGrey:
      return value(0);
    case kPngRgb:
      return value(0) + value(1) + value(2);
    case kPngPalette: {
      std::string alphas;
      // One alpha per palette entry, from 1 to 2^depth of them for kind 0. The count is drawn
      // once, in the loop's first clause, not on each round.
      for (unsigned i = 0, n = kind == 0 ? 1 + dice.below(1u << p.bitDepth()) : 1; i < n; ++i)
        alphas += static_cast<char>(dice.below(256));
      return alphas;
    }
    default:
      return "\0\0"s;
  }
}

// A minimal ICC profile header of a grey or an RGB colour space, no tags.
std::string iccProfile(bool grey) {
  // The ICC header of 128 bytes and a tag count of four, which stays zero.
  std::string h(132, '\0');
  // Replaces as many bytes as it writes, so the length stays 132 and the offsets below hold.
  auto put = [&h](std::size_t at, const std::string& s) { h.replace(at, s.size(), s); };
  // The profile's own size field, which must agree with the length of the string.
  put(0, bigEndian(132));
  put(8, bigEndian(0x02100000));
  put(12, "mntr");
  // Four characters, the space after RGB included. This field is what makes the profile fit or
  // contradict the picture's colour type.
  put(16, grey ? "GRAY" : "RGB ");
  put(20, "XYZ ");
  put(36, "acsp");
  put(68, bigEndian(0xF6D6) + bigEndian(0x10000) + bigEndian(0xD32D));
  return h;
}

// cHRM data: x and y of white, red, green and blue, each times 100000, so that 31270 means 0.3127.
// Eight values of four bytes make 32, the length the all-zero variants use too.
const std::string kChromaticities = bigEndian(31270) + bigEndian(32900) + bigEndian(64000) + bigEndian(33000) +
                                    bigEndian(30000) + bigEndian(60000) + bigEndian(15000) + bigEndian(6000);

using Add = std::function<void(const std::string& group, const std::string& change, const std::string& bytes,
                               LibraryDecision expected)>;

// kEither goes with files for which no single outcome is laid down here, such as the random edits.
constexpr LibraryDecision kRead = LibraryDecision::kRead, kRefused = LibraryDecision::kRefused,
                          kEither = LibraryDecision::kEither;

// gAMA: the values around those that leave 8-bit samples as they are (43182
// to 47847), those libpng ignores (below 16, above 625000000), and what
// sRGB, cHRM, iCCP, duplicates, a bad checksum and a place after the image
// do to it.
void gammaVariants(const Base& b, bool greyProfile, const Add& add) {
  // The neighbours 15 and 16, 43181 and 43182, 47847 and 47848, 625000000 and 625000001 stand on
  // either side of a limit. 0x7fffffff is the largest four-byte number PNG allows, so the two
  // values after it are out of range for the format itself.
  const std::uint32_t gammas[] = {0,         1,         15,          16,          17,         1000,
                                  22000,     43181,     43182,       45000,       45455,      47847,
                                  47848,     50000,     100000,      200000,      1000000,    100000000,
                                  625000000, 625000001, 0x7fffffffu, 0x80000000u, 0xffffffffu};
  // Each file is built anew from the base, with its palette put in, so no variant carries over a
  // change from another.
  auto of = [&](PngLayout layout) { return pngOf(chunksOfBase(b, std::move(layout))); };
  for (std::uint32_t g : gammas)
    for (bool interlaced : {false, true})
      add("gAMA", "gAMA " + std::to_string(g) + (interlaced ? " interlaced" : ""),
          of(PngLayout().interlace(interlaced).chunksBefore({{"gAMA", bigEndian(g)}})), kRead);
  // iCCP data is a name, its closing zero, a zero for the compression method, then the zlib
  // stream. The s suffix keeps both zeros.
  const std::string profile = "prof\0\0"s + deflated(iccProfile(greyProfile));
  // 45455 lies within the range that leaves 8-bit samples alone; 100000 and 20000 lie outside it
  // on either side, so ignoring or applying the chunk can make a difference.
  for (std::uint32_t g : {45455u, 100000u, 20000u}) {
    const std::string n = "gAMA " + std::to_string(g);
    const PngChunk gama{"gAMA", bigEndian(g)};
    add("gAMA+sRGB", n + " then sRGB", of(PngLayout().chunksBefore({gama, {"sRGB", "\0"s}})), kRead);
    add("gAMA+sRGB", "sRGB then " + n, of(PngLayout().chunksBefore({{"sRGB", "\0"s}, gama})), kRead);
    add("gAMA+cHRM", n + " and cHRM", of(PngLayout().chunksBefore({gama, {"cHRM", kChromaticities}})), kRead);
    add("gAMA+iCCP", n + " and iCCP", of(PngLayout().chunksBefore({gama, {"iCCP", profile}})), kRead);
    add("gAMA", n + " bad checksum", of(PngLayout().chunksBefore({{"gAMA", bigEndian(g), true}})), kRead);
    // The second gAMA has another value, except in the round for 100000, so it matters which of
    // the two a reader obeys.
    add("gAMA", n + " twice", of(PngLayout().chunksBefore({gama, {"gAMA", bigEndian(100000)}})), kRead);
    add("gAMA", n + " after the image", of(PngLayout().chunksAfter({gama})), kRead);
    // Dropping the first byte leaves a chunk one byte short of the four a gamma needs. The length
    // and checksum fit the short data, so only the chunk's content is wrong.
    add("gAMA", n + " of 3 bytes", of(PngLayout().chunksBefore({{"gAMA", bigEndian(g).substr(1)}})), kRead);
  }
  add("gAMA+cHRM", "gAMA 100000 and cHRM all zero",
      of(PngLayout().chunksBefore({{"gAMA", bigEndian(100000)}, {"cHRM", std::string(32, '\0')}})), kRead);
  add("gAMA+sRGB", "gAMA 100000 and sRGB of 2 bytes",
      of(PngLayout().chunksBefore({{"gAMA", bigEndian(100000)}, {"sRGB", "\0\0"s}})), kRead);
  // PNG defines the intents 0 to 3, so 9 is a value out of range in a chunk of the right length.
  add("gAMA+sRGB", "gAMA 100000 and sRGB intent 9",
      of(PngLayout().chunksBefore({{"gAMA", bigEndian(100000)}, {"sRGB", "\x09"s}})), kRead);
  add("gAMA+iCCP", "gAMA 100000, iCCP, gAMA 100000",
      of(PngLayout().chunksBefore({{"gAMA", bigEndian(100000)}, {"iCCP", profile}, {"gAMA", bigEndian(100000)}})),
      kRead);
  add("gAMA+iCCP", "gAMA 100000 and iCCP of the other colour space",
      of(PngLayout().chunksBefore(
          {{"gAMA", bigEndian(100000)}, {"iCCP", "prof\0\0"s + deflated(iccProfile(!greyProfile))}})),
      kRead);
}

// The ancillary chunks that carry no gamma: colour spaces alone,
// transparency, background, significant bits, text, resolution and others.
void ancillaryVariants(const Base& b, bool greyProfile, Dice& dice, const Add& add) {
  auto of = [&](PngLayout layout) { return pngOf(chunksOfBase(b, std::move(layout))); };
  const PngPicture& p = b.picture;
  add("sRGB", "sRGB", of(PngLayout().chunksBefore({{"sRGB", "\0"s}})), kRead);
  add("sRGB", "sRGB intent 9", of(PngLayout().chunksBefore({{"sRGB", "\x09"s}})), kRead);
  add("iCCP", "iCCP", of(PngLayout().chunksBefore({{"iCCP", "prof\0\0"s + deflated(iccProfile(greyProfile))}})), kRead);
  add("iCCP", "iCCP of the other colour space",
      of(PngLayout().chunksBefore({{"iCCP", "prof\0\0"s + deflated(iccProfile(!greyProfile))}})), kRead);
  // The bytes after the two zeros are no zlib stream, so unpacking the profile fails; the picture
  // is still expected to be read.
  add("iCCP", "iCCP not compressed", of(PngLayout().chunksBefore({{"iCCP", "prof\0\0garbage"s}})), kRead);
  add("cHRM", "cHRM", of(PngLayout().chunksBefore({{"cHRM", kChromaticities}})), kRead);
  add("cHRM", "cHRM all zero", of(PngLayout().chunksBefore({{"cHRM", std::string(32, '\0')}})), kRead);
  for (int kind = 0; kind < 3; ++kind)
    for (bool interlaced : {false, true})
      add("tRNS", "tRNS kind " + std::to_string(kind) + (interlaced ? " interlaced" : ""),
          of(PngLayout().interlace(interlaced).chunksBefore({{"tRNS", transparencyOf(p, kind, dice)}})), kRead);
  // The first gamma would change samples in one direction and the second in the other, here
  // together with a transparent colour that matches the first pixel.
  for (std::uint32_t g : {100000u, 20000u})
    add("gAMA+tRNS", "gAMA " + std::to_string(g) + " and tRNS",
        of(PngLayout().chunksBefore({{"gAMA", bigEndian(g)}, {"tRNS", transparencyOf(p, 0, dice)}})), kRead);
  if (p.colourType() == kPngPalette) {
    std::vector<PngChunk> c = chunksOfBase(b, {});
    // The base list is IHDR, PLTE, IDAT, IEND, so position 1 puts tRNS before the palette. It is
    // inserted by hand because chunksOfBase would put it after.
    c.insert(c.begin() + 1, PngChunk{"tRNS", "\x10"s});
    add("tRNS", "tRNS before PLTE", pngOf(c), kEither);
    // 257 alphas are more than even a full palette of 256 entries can use.
    add("tRNS", "tRNS longer than the palette", of(PngLayout().chunksBefore({{"tRNS", std::string(257, '\x20')}})),
        kRead);
  }
  const bool colour = p.colourType() == kPngRgb || p.colourType() == kPngRgba;
  // bKGD is one index for a palette, three two-byte values for colour and a single one for grey.
  // The 3-byte chunk further on therefore has the wrong length for each type.
  const std::string background = p.colourType() == kPngPalette ? "\0"s
                                 : colour                      ? bigEndian(1, 2) + bigEndian(2, 2) + bigEndian(3, 2)
                                                               : bigEndian(1, 2);
  add("bKGD", "bKGD", of(PngLayout().chunksBefore({{"bKGD", background}})), kRead);
  add("bKGD", "bKGD of 3 bytes", of(PngLayout().chunksBefore({{"bKGD", "\x01\x02\x03"s}})), kRead);
  // Index 255 is past the end of the palette at depths 1, 2 and 4; at depth 8 it exists only when
  // makeBase drew the full 256 entries.
  if (p.colourType() == kPngPalette)
    add("bKGD", "bKGD index 255", of(PngLayout().chunksBefore({{"bKGD", "\xff"s}})), kRead);
  // One byte per channel, but three for a palette picture, whose entries are RGB although its
  // pixels have one channel.
  const std::size_t significant = p.colourType() == kPngGrey        ? 1
                                  : p.colourType() == kPngGreyAlpha ? 2
                                  : p.colourType() == kPngRgba      ? 4
                                                                    : 3;
  // 1 is valid at each depth, while 0 and 17 are out of range, as no sample is deeper than 16
  // bits.
  for (char bits : {'\x01', '\x00', '\x11'})
    add("sBIT", "sBIT of " + std::to_string(int(bits)) + " bits",
        of(PngLayout().chunksBefore({{"sBIT", std::string(significant, bits)}})), kRead);
  // The zeros part the fields. In iTXt the three after the keyword are its end, the compression
  // flag and the method; then come the language, the translated keyword and the text.
  add("text", "tEXt, zTXt and iTXt before the image",
      of(PngLayout().chunksBefore({{"tEXt", "Title\0board"s},
                                   {"zTXt", "Comment\0\0"s + deflated("top layer")},
                                   {"iTXt", "Author\0\0\0en\0Autor\0me"s}})),
      kRead);
  add("text", "tEXt and zTXt after the image",
      of(PngLayout().chunksAfter({{"tEXt", "Title\0board"s}, {"zTXt", "Comment\0\0"s + deflated("x")}})), kRead);
  add("text", "zTXt not compressed", of(PngLayout().chunksBefore({{"zTXt", "Comment\0\0garbage"s}})), kRead);
  // The zero comes first, so the keyword is empty, while PNG asks for at least one character.
  add("text", "tEXt without keyword", of(PngLayout().chunksBefore({{"tEXt", "\0x"s}})), kRead);
  add("text", "tEXt bad checksum before the image", of(PngLayout().chunksBefore({{"tEXt", "Title\0board"s, true}})),
      kRead);
  add("text", "tEXt bad checksum after the image", of(PngLayout().chunksAfter({{"tEXt", "Title\0board"s, true}})),
      kRead);
  add("text", "1100 tEXt chunks", of(PngLayout().chunksBefore(std::vector<PngChunk>(1100, PngChunk{"tEXt", "k\0v"s}))),
      kRead);
  add("other", "pHYs", of(PngLayout().chunksBefore({{"pHYs", bigEndian(23622) + bigEndian(23622) + "\x01"s}})), kRead);
  // A full pHYs has 9 bytes, two numbers of four and a unit; this one stops after the first
  // number.
  add("other", "pHYs of 4 bytes", of(PngLayout().chunksBefore({{"pHYs", bigEndian(23622)}})), kRead);
  add("other", "tIME", of(PngLayout().chunksBefore({{"tIME", bigEndian(2024, 2) + "\x01\x02\x03\x04\x05"s}})), kRead);
  // A small first letter marks a chunk as ancillary, which a reader may skip. The capital C of
  // CRIT below marks a critical one, and a reader that does not know it must give up.
  add("other", "unknown ancillary chunk", of(PngLayout().chunksBefore({{"prVt", "hello"}})), kRead);
  add("other", "unknown ancillary chunk, bad checksum", of(PngLayout().chunksBefore({{"prVt", "hello", true}})), kRead);
  add("other", "unknown critical chunk", of(PngLayout().chunksBefore({{"CRIT", "hello"}})), kRefused);
  add("other", "unknown critical chunk after the image", of(PngLayout().chunksAfter({{"CRIT", "hello"}})), kRefused);
}

// The palette chunk missing, twice, too long, misplaced; a palette where
// none is needed.
void paletteVariants(const Base& b, const Add& add) {
  // For a palette picture this is IHDR, PLTE, IDAT, IEND; the edits below rely on PLTE at index 1
  // and IEND at the end.
  const std::vector<PngChunk> whole = chunksOfBase(b, {});
  // Each edit works on its own copy of the list, and the checksums are computed after it.
  auto edited = [&](const std::function<void(std::vector<PngChunk>&)>& edit) {
    std::vector<PngChunk> c = whole;
    edit(c);
    return pngOf(c);
  };
  if (b.picture.colourType() != kPngPalette) {
    // PNG allows a suggested palette for RGB and RGBA but none for grey. The grey types get one
    // here all the same, and are expected to be read.
    add("PLTE", "suggested palette",
        pngOf(chunksOfBase(b, PngLayout().chunksBefore({{"PLTE", paletteData({0xff0000, 0x00ff00})}}))), kRead);
    return;
  }
  add("PLTE", "no PLTE", edited([](auto& c) { c.erase(c.begin() + 1); }), kRefused);
  add("PLTE", "PLTE twice", edited([](auto& c) { c.insert(c.begin() + 2, c[1]); }), kRefused);
  add("PLTE", "PLTE after the image", edited([](auto& c) {
        PngChunk palette = c[1];
        c.erase(c.begin() + 1);
        // The position before the end is that of IEND, so the palette lands between the image data
        // and IEND.
        c.insert(c.end() - 1, palette);
      }),
      kRefused);
  // A palette is made of three-byte entries, so one byte more leaves a length that does not divide
  // by 3. The checksum is right, and only the length is at fault.
  add("PLTE", "PLTE of 3n + 1 bytes", edited([](auto& c) { c[1].data += '\x01'; }), kRefused);
  add("PLTE", "PLTE bad checksum", edited([](auto& c) { c[1].badCrc = true; }), kRefused);
  add("PLTE", "PLTE of 2^depth + 3 entries", edited([&](auto& c) {
        // At depth 1 this is 5 entries where 2 can be used; at depth 8 it is 259, more than the
        // 256 PNG allows at all.
        c[1].data = paletteData(std::vector<std::uint32_t>((1u << b.picture.bitDepth()) + 3, 0xffffff));
      }),
      kEither);
}

// The image data: in many IDATs, with empty ones, split or followed by other
// chunks, and its compressed stream damaged.
void dataVariants(const Base& b, const Add& add) {
  auto of = [&](PngLayout layout) { return pngOf(chunksOfBase(b, std::move(layout))); };
  // Readers must join the stream across chunk borders. With 1000 pieces each IDAT has a byte or
  // two, and where the stream is shorter than 1000 bytes the last ones are empty.
  for (int pieces : {2, 3, 7, 1000})
    add("IDAT", std::to_string(pieces) + " IDATs", of(PngLayout().pieces(pieces)), kRead);
  auto edited = [&](int pieces, const std::function<void(std::vector<PngChunk>&)>& edit) {
    // The list ends in its IDATs and IEND, as no chunks are set after the image; the edits below
    // count from the end, which works with and without a palette.
    std::vector<PngChunk> c = chunksOfBase(b, PngLayout().pieces(pieces));
    edit(c);
    return pngOf(c);
  };
  const PngChunk empty{"IDAT", ""};
  // With two IDATs before IEND, three from the end is the first of them.
  add("IDAT", "an empty IDAT first", edited(2, [&](auto& c) { c.insert(c.end() - 3, empty); }), kRead);
  add("IDAT", "empty IDATs between and after",
      edited(2,
             [&](auto& c) {
               // The first insertion goes before the second IDAT. The next one counts from the new
               // end and goes before IEND, so one empty chunk is between and one after.
               c.insert(c.end() - 2, empty);
               c.insert(c.end() - 1, empty);
             }),
      kRead);
  add("IDAT", "only an empty IDAT", edited(1, [](auto& c) { c[c.size() - 2].data.clear(); }), kRefused);
  add("IDAT", "no IDAT", edited(1, [](auto& c) { c.erase(c.end() - 2); }), kRefused);
  add("IDAT", "IDATs split by a tEXt",
      edited(2,
             [](auto& c) {
               // PNG wants the IDATs in one unbroken run; the text chunk stands between the two
               // halves of the stream.
               c.insert(c.end() - 2, PngChunk{"tEXt", "a\0b"s});
             }),
      kRefused);
  add("IDAT", "another IDAT after a tEXt after the image",
      edited(1,
             [](auto& c) {
               // Both insertions go just before IEND, so the tEXt comes first and the stray IDAT
               // second.
               c.insert(c.end() - 1, PngChunk{"tEXt", "a\0b"s});
               c.insert(c.end() - 1, PngChunk{"IDAT", deflated("x")});
             }),
      kEither);
  const std::string raw = b.picture.scanLines(false);
  // The filter byte is counted in. The division is exact only because the rows are not interlaced
  // and so all have the same length.
  const std::size_t rowBytes = raw.size() / b.picture.height();
  // Builds the list by hand, as chunksOf would compress the picture's rows itself and leave no way
  // to put in a damaged stream.
  auto stream = [&](const std::string& name, const std::string& data, LibraryDecision expected) {
    std::vector<PngChunk> c{headerChunk(b.picture, false)};
    c.insert(c.end(), b.palette.begin(), b.palette.end());
    c.push_back({"IDAT", data});
    c.push_back({"IEND", ""});
    add("zlib", name, pngOf(c), expected);
  };
  const std::string z = deflated(raw);
  // The last four bytes of a zlib stream are the Adler-32 of the unpacked data. Turning one bit of
  // it leaves the pixels whole, but the check fails.
  stream("bad Adler-32", z.substr(0, z.size() - 1) + char(z.back() ^ 1), kRefused);
  stream("no Adler-32", z.substr(0, z.size() - 4), kRefused);
  stream("stream cut in half", z.substr(0, z.size() / 2), kRefused);
  // The low four bits of the first byte name the method. 0x79 has 9 there, and zlib takes only 8,
  // deflate.
  stream("bad stream header", char(0x79) + z.substr(1), kRefused);
  // From here the stream itself is sound where the rows are short, long or wrong: the data is
  // changed first and compressed afterwards.
  stream("one byte too few", deflated(raw.substr(0, raw.size() - 1)), kRefused);
  stream("last row missing", deflated(raw.substr(0, raw.size() - rowBytes)), kRefused);
  // The first byte of the data is the first row's filter, and PNG knows only 0 to 4.
  stream("bad filter byte", deflated(char(9) + raw.substr(1)), kRefused);
  stream("bytes after the stream", z + "trailing", kEither);
  stream("a second stream after the first", z + z, kEither);
  stream("one byte too many", deflated(raw + '\0'), kEither);
  stream("one row too many", deflated(raw + raw.substr(0, rowBytes)), kEither);
  // Level 0 wraps the bytes uncompressed, which is still a valid zlib stream.
  stream("stored, not compressed", deflated(raw, 0), kRead);
}

// Checksums of critical chunks wrong (refused) and of ancillary ones
// (the chunk is left out); what comes after IEND, and no IEND.
void checksumAndEndVariants(const Base& b, const Add& add) {
  // With a palette the list is IHDR, PLTE, gAMA, tEXt, the IDATs, zTXt, IEND. The positions given
  // below depend on this order.
  const PngLayout layout = PngLayout()
                               .chunksBefore({{"gAMA", bigEndian(45455)}, {"tEXt", "a\0b"s}})
                               .chunksAfter({{"zTXt", "a\0\0"s + deflated("b")}});
  auto badChecksum = [&](const std::string& name, int pieces, LibraryDecision expected,
                         const std::function<std::size_t(const std::vector<PngChunk>&)>& which) {
    PngLayout l = layout;
    l.idatPieces = pieces;
    std::vector<PngChunk> c = chunksOfBase(b, l);
    // The chunk is picked after the list is built, since its position depends on the palette and
    // the number of IDATs.
    c[which(c)].badCrc = true;
    add("checksum", "bad checksum in " + name, pngOf(c), expected);
  };
  // The first place after IHDR and the palette: 1, or 2 for a palette picture. gAMA stands there
  // and tEXt next.
  const std::size_t firstAncillary = 1 + b.palette.size();
  badChecksum("IHDR", 1, kRefused, [](auto&) { return std::size_t{0}; });
  badChecksum("gAMA", 1, kRead, [&](auto&) { return firstAncillary; });
  badChecksum("tEXt", 1, kRead, [&](auto&) { return firstAncillary + 1; });
  badChecksum("the only IDAT", 1, kRefused, [](auto& c) { return c.size() - 3; });
  // IEND, zTXt and three IDATs stand at the end, so the first IDAT is five from the end and the
  // last is three.
  badChecksum("the first of 3 IDATs", 3, kRefused, [](auto& c) { return c.size() - 5; });
  badChecksum("the last of 3 IDATs", 3, kRefused, [](auto& c) { return c.size() - 3; });
  badChecksum("zTXt after the image", 1, kRead, [](auto& c) { return c.size() - 2; });
  badChecksum("IEND", 1, kRefused, [](auto& c) { return c.size() - 1; });

  const std::string whole =
      pngOf(chunksOfBase(b, PngLayout().chunksBefore({{"tEXt", "a\0b"s}}).chunksAfter({{"tEXt", "c\0d"s}}).pieces(2)));
  // An IEND without data is 12 bytes: length, type and checksum at four each.
  const std::string iend = whole.substr(whole.size() - 12);
  // Reading ends with IEND, so what follows it, garbage or a proper chunk, must not matter.
  add("end", "garbage after IEND", whole + "garbage after the end", kRead);
  add("end", "1 byte after IEND", whole + "x", kRead);
  // Skipping 8 bytes takes off the signature that pngOf puts in front and leaves the bare chunk.
  add("end", "a chunk after IEND", whole + pngOf({{"tEXt", "a\0b"s}}).substr(8), kRead);
  add("end", "IEND twice", whole + iend, kRead);
  add("end", "no IEND", whole.substr(0, whole.size() - 12), kRefused);
  // The last four bytes are the checksum, so the length and type of IEND are still there.
  add("end", "IEND without checksum", whole.substr(0, whole.size() - 4), kRefused);
  std::vector<PngChunk> withData = chunksOfBase(b, {});
  withData.back().data = "xx";
  add("end", "IEND with data", pngOf(withData), kEither);
}

// The file cut short: at every byte of a small file, else at some 50 places
// and in the last 16 bytes (the checksums and IEND); interlaced too. A file
// with parts missing is never read.
void cutVariants(const Base& b, const Add& add) {
  for (bool interlaced : {false, true}) {
    const std::string whole =
        pngOf(chunksOfBase(b, PngLayout().interlace(interlaced).chunksBefore({{"tEXt", "a\0b"s}}).pieces(2)));
    // A file of 600 bytes or fewer is cut at each byte; one of 1000 bytes moves on by 1000 / 50 =
    // 20.
    const std::size_t step = whole.size() <= 600 ? 1 : whole.size() / 50;
    // The first cut gives an empty file. The length itself is left out, so each file lacks at
    // least the last byte of IEND's checksum.
    for (std::size_t at = 0; at < whole.size(); at += at + 16 >= whole.size() ? 1 : step)
      add("cut",
          std::string(interlaced ? "interlaced, " : "") + "cut at " + std::to_string(at) + " of " +
              std::to_string(whole.size()),
          whole.substr(0, at), kRefused);
  }
}

// Every type at sizes of one pixel, one column, one row, and widths on
// either side of multiples of 8 and 64 (the packing of bits and the words
// of the scan), plain and interlaced.
void sizeVariants(Dice& dice, const Add& add) {
  // In the sizes one pixel wide or high some Adam7 passes are empty: 1x1 has only the first pass.
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {
      {1, 1},  {1, 37}, {37, 1}, {7, 3},  {8, 3},  {9, 3},   {15, 2},  {16, 2},  {17, 2},   {31, 3},
      {32, 3}, {33, 3}, {63, 2}, {64, 2}, {65, 2}, {127, 2}, {128, 2}, {129, 2}, {200, 150}};
  for (ColourDepth type : kAllTypes)
    for (auto [w, h] : sizes)
      for (bool interlaced : {false, true}) {
        // Drawn anew inside the innermost loop, so the plain and the interlaced file of one size
        // hold different samples.
        Base b = makeBase(type, w, h, dice);
        add("sizes", b.name + (interlaced ? " interlaced" : ""),
            pngOf(chunksOfBase(b, PngLayout().interlace(interlaced))), kRead);
      }
}

// The sixteen colours whose weighted sum lies exactly on the threshold, two
// of which the library's 32-bit arithmetic leaves unlit; one-bit pictures
// whose padding bits are set in the file.
void edgeVariants(Dice& dice, const Add& add) {
  // The code below reads ties[0] to ties[15] and so needs sixteen colours to be found.
  const std::vector<std::uint32_t> ties = coloursOnTheThreshold();
  for (ColourDepth type : {ColourDepth{2, 8}, {6, 8}, {2, 16}, {6, 16}, {3, 8}, {3, 4}}) {
    Base b = makeBase(type, 16, 2, dice);
    for (std::uint32_t x = 0; x < 16; ++x)
      for (std::uint32_t y = 0; y < 2; ++y) {
        if (type.colour == kPngPalette) {
          // The second row runs backwards, so each colour is met at two places: the first at x = 0
          // in row 0 and at x = 15 in row 1.
          b.picture.setSample(x, y, 0, y ? 15 - x : x);
          continue;
        }
        for (int c = 0; c < 3; ++c) {
          // Channel 0 shifts by 16 for red, 1 by 8 for green, 2 by 0 for blue. A fourth channel,
          // alpha, keeps its random value from makeBase.
          const unsigned level = (ties[x] >> (16 - 8 * c)) & 0xff;
          // At 16 bits the level fills the high byte and the low byte is random, so the colour is
          // on the threshold only once the low byte is dropped.
          b.picture.setSample(x, y, c, type.depth == 16 ? level << 8 | dice.below(256) : level);
        }
      }
    // Replaces the random palette, as the indices set above stand for these sixteen colours. Depth
    // 4 can address exactly that many.
    if (type.colour == kPngPalette) b.palette = {{"PLTE", paletteData(ties)}};
    add("edges", b.name + " colours on the threshold", pngOf(chunksOfBase(b, {})), kRead);
  }
  for (int colour : {kPngGrey, kPngPalette})
    for (std::uint32_t width : {1u, 3u, 9u, 33u}) {
      std::string raw;
      // Rows made by hand, since filter 0 and raw bytes let the pattern run on into the padding.
      // 0xA5 ^ y gives A5, A4 and A7; at width 1 only the top bit is a pixel, and a reader that
      // counts the other seven shows a wrong result.
      for (int y = 0; y < 3; ++y) raw += '\0' + std::string((width + 7) / 8, static_cast<char>(0xA5 ^ y));
      std::vector<PngChunk> c{{"IHDR", bigEndian(width) + bigEndian(3) + "\x01"s + char(colour) + "\0\0\0"s}};
      // Index 0 is white and 1 black, the reverse of one-bit grey, so the same bits must come out
      // inverted.
      if (colour == kPngPalette) c.push_back({"PLTE", paletteData({0xffffff, 0x000000})});
      c.push_back({"IDAT", deflated(raw)});
      c.push_back({"IEND", ""});
      add("edges", "one bit, type " + std::to_string(colour) + ", width " + std::to_string(width) + ", padding set",
          pngOf(c), kRead);
    }
}

// Header fields out of range, the size limits of libpng (1000000 a side),
// chunks before the header, a header claiming far more than the memory.
void headerVariants(const Add& add) {
  // 4096 zeros are more than the 20 bytes a 4 x 4 grey picture of 8 bits needs, so the small cases
  // are refused for the header and not for lack of data.
  const std::string rows = deflated(std::string(4096, '\0'));
  // Writes the fields straight from its arguments, without a PngPicture, which would have to
  // allocate the rows of the sizes claimed.
  auto header = [&](const std::string& name, std::uint32_t w, std::uint32_t h, int depth, int colour, int interlace,
                    const std::string& data, LibraryDecision expected) {
    const std::string fields = bigEndian(w) + bigEndian(h) + char(depth) + char(colour) + "\0\0"s + char(interlace);
    add("IHDR", name, pngOf({{"IHDR", fields}, {"IDAT", data}, {"IEND", ""}}), expected);
  };
  header("width 0", 0, 4, 8, 0, 0, rows, kRefused);
  header("height 0", 4, 0, 8, 0, 0, rows, kRefused);
  header("depth 3", 4, 4, 3, 0, 0, rows, kRefused);
  header("RGB of depth 4", 4, 4, 4, 2, 0, rows, kRefused);
  header("colour type 5", 4, 4, 8, 5, 0, rows, kRefused);
  header("palette of depth 16", 4, 4, 16, 3, 0, rows, kRefused);
  header("interlace method 2", 4, 4, 8, 0, 2, rows, kRefused);
  header("width 2^31", 0x80000000u, 1, 8, 0, 0, rows, kRefused);
  // 1000000 one-bit pixels are 125000 bytes, and the filter byte makes 125001. One pixel more
  // needs another byte.
  header("width 1000000", 1000000, 1, 1, 0, 0, deflated(std::string(125001, '\0')), kRead);
  header("width 1000001", 1000001, 1, 1, 0, 0, deflated(std::string(125002, '\0')), kEither);
  // A row one pixel wide is a filter byte and a data byte, so 1000000 rows take 2000000 bytes.
  header("height 1000000", 1, 1000000, 1, 0, 0, deflated(std::string(2000000, '\0')), kRead);
  header("height 1000001", 1, 1000001, 1, 0, 0, deflated(std::string(2000002, '\0')), kEither);
  header("1000000 x 1000000 claimed, a few rows given", 1000000, 1000000, 8, 0, 0, rows, kRefused);
  // 200000 x 200000 pixels of 8 bytes are 320 billion bytes, against the 4096 given. The reader
  // has to fail in an orderly way.
  header("200000 x 200000 of 16-bit RGBA claimed", 200000, 200000, 16, 6, 0, rows, kRefused);
  const PngChunk small{"IHDR", bigEndian(4) + bigEndian(4) + "\x08\0\0\0\0"s};
  // Four rows of a filter byte and four grey pixels make 20 bytes, exactly what the 4 x 4 header
  // asks for.
  const PngChunk data{"IDAT", deflated(std::string(20, '\0'))};
  // The full header is 13 bytes; the one cut off is the interlace method.
  add("IHDR", "IHDR of 12 bytes", pngOf({{"IHDR", small.data.substr(0, 12)}, data, {"IEND", ""}}), kRefused);
  add("IHDR", "IHDR twice", pngOf({small, small, data, {"IEND", ""}}), kRefused);
  add("IHDR", "gAMA before IHDR", pngOf({{"gAMA", bigEndian(100000)}, small, data, {"IEND", ""}}), kRefused);
  // Width and height take bytes 0 to 7, depth and colour type 8 and 9, so 10 is the compression
  // method and 11 the filter method. PNG defines only 0 for both.
  for (int field : {10, 11}) {
    PngChunk odd = small;
    odd.data[field] = 1;
    add("IHDR", field == 10 ? "compression method 1" : "filter method 1", pngOf({odd, data, {"IEND", ""}}), kRefused);
  }
  std::string longChunk = pngOf({small, data, {"IEND", ""}});
  // Byte 33 follows the signature of 8 bytes and the IHDR chunk of 4 + 4 + 13 + 4 = 25, so this
  // overwrites the length of the IDAT.
  longChunk.replace(33, 4, bigEndian(0x80000000u));
  add("IHDR", "a chunk length of 2^31", longChunk, kRefused);
  add("IHDR", "the signature alone", pngOf({}), kRefused);
  std::string badSignature = pngOf({small, data, {"IEND", ""}});
  // Byte 4 is the carriage return after the letters PNG, so a check of the first four bytes alone
  // would not notice.
  badSignature[4] = 'X';
  add("IHDR", "a wrong signature byte", badSignature, kRefused);
}

// Chunk lists edited at random: a bit flipped inside a chunk's data (its
// checksum made to match), chunks dropped, repeated and moved.
void editedVariants(Dice& dice, const Add& add) {
  const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {9, 3}, {17, 2}, {33, 5}, {64, 4}, {65, 3}};
  for (int i = 0; i < 1500; ++i) {
    // The bounds 15 here and 6 below are the lengths of the two tables and must follow them.
    const ColourDepth type = kAllTypes[dice.below(15)];
    const auto [w, h] = sizes[dice.below(6)];
    Base b = makeBase(type, w, h, dice);
    PngLayout layout =
        PngLayout().interlace(dice.below(4) == 0).chunksAfter({{"tEXt", "a\0b"s}}).pieces(1 + int(dice.below(3)));
    // Two times in three the gamma is 45455, which leaves 8-bit samples alone; otherwise it is
    // from 20000 to 219999.
    if (dice.below(2)) layout.before.push_back({"gAMA", bigEndian(dice.below(3) ? 45455 : 20000 + dice.below(200000))});
    if (dice.below(3) == 0) layout.before.push_back({"tRNS", transparencyOf(b.picture, int(dice.below(2)), dice)});
    if (dice.below(4) == 0) layout.before.push_back({"sRGB", "\0"s});
    std::vector<PngChunk> c = chunksOfBase(b, layout);
    std::string what;
    // One to three edits, each on the list as the last one left it, so a chunk may be repeated and
    // its copy then flipped.
    for (unsigned k = 0, edits = 1 + dice.below(3); k < edits && !c.empty(); ++k) {
      const std::size_t at = dice.below(static_cast<unsigned>(c.size()));
      switch (dice.below(6)) {
        case 0:
        case 1:
        case 2:
          // A chunk without data, such as IEND, has no bit to flip. The edit is then used up
          // without a change or a word in the name.
          if (c[at].data.empty()) break;
          // pngOf computes the checksum later from the changed data, so the damage gets past the
          // checksum test to the code that reads the chunk's content.
          c[at].data[dice.below(static_cast<unsigned>(c[at].data.size()))] ^= static_cast<char>(1u << dice.below(8));
          what += " flip in " + c[at].type;
          break;
        case 3:
          what += " drop " + c[at].type;
          c.erase(c.begin() + static_cast<long>(at));
          break;
        case 4:
          what += " repeat " + c[at].type;
          c.insert(c.begin() + static_cast<long>(at), c[at]);
          break;
        default: {
          PngChunk moved = c[at];
          c.erase(c.begin() + static_cast<long>(at));
          // The range is that of the shortened list and includes its end, so a chunk can land
          // behind IEND or back in its old place.
          const std::size_t to = std::min<std::size_t>(dice.below(static_cast<unsigned>(c.size() + 1)), c.size());
          c.insert(c.begin() + static_cast<long>(to), moved);
          what += " move " + moved.type;
        }
      }
    }
    add("edited", b.name + (layout.interlaced ? " interlaced" : "") + what, pngOf(c), kEither);
  }
}

}  // namespace

std::vector<PngVariant> pngVariants() {
  std::vector<PngVariant> variants;
  Dice dice;
  // The callback holds this by reference: setting it puts the base's name before the names of the
  // variants that follow, and an empty one leaves them as they are.
  std::string baseName;
  const Add add = [&](const std::string& group, const std::string& change, const std::string& bytes,
                      LibraryDecision expected) {
    variants.push_back({group, baseName.empty() ? change : baseName + ", " + change, bytes, expected});
  };
  sizeVariants(dice, add);
  edgeVariants(dice, add);
  for (ColourDepth type : kAllTypes)
    for (auto [w, h] : {std::pair<std::uint32_t, std::uint32_t>{33, 5}, {64, 4}}) {
      const Base b = makeBase(type, w, h, dice);
      // Says which of the two profiles fits the picture; the variants use the other one for the
      // mismatch.
      const bool greyProfile = type.colour == kPngGrey || type.colour == kPngGreyAlpha;
      baseName = b.name;
      gammaVariants(b, greyProfile, add);
      ancillaryVariants(b, greyProfile, dice, add);
      paletteVariants(b, add);
      dataVariants(b, add);
      checksumAndEndVariants(b, add);
      cutVariants(b, add);
      // Without this the header and edited files, which name themselves, would carry the last
      // base's name.
      baseName.clear();
    }
  headerVariants(add);
  editedVariants(dice, add);
  return variants;
}

}  // namespace vemo::testing
