// The rows reader's reduction to one bit against the library path's, for
// every input value of every colour type where the values can be counted
// (all 2^24 colours in one picture) and by thorough samples where they
// cannot (16-bit colour): the two must give the same raster, bit for bit.
#include "picture/png_rows.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <random>

#include "picture/image_library.h"
#include "support/deflate_builder.h"
#include "support/png_builder.h"
#include "support/process.h"
#include "support/rasters.h"
#include "system/quiet_output.h"

namespace vemo::testing {
namespace {

// The picture in `png` read by both readers.
ReaderComparison bothReaders(const ScratchDir& dir, const std::string& png) {
  const std::string path = dir / "sweep.png";
  writeFile(path, png);
  useImageLibrary();
  QuietOutput quiet;
  return compareReaders(path.c_str());
}

// Both readers must read `png`, to the same raster, and it must have lit and
// dark pixels (else the sweep proves little).
::testing::AssertionResult readsAsTheLibrary(const ScratchDir& dir, const std::string& png) {
  const ReaderComparison comparison = bothReaders(dir, png);
  if (comparison.verdict == ReaderComparison::kDiffer) return ::testing::AssertionFailure() << comparison.difference;
  if (comparison.verdict != ReaderComparison::kBothRead) return ::testing::AssertionFailure() << "not read by both";
  if (const std::string kind = oneKindOnly(comparison.library); !kind.empty())
    return ::testing::AssertionFailure() << kind;
  return ::testing::AssertionSuccess();
}

std::string withChunks(const PngPicture& picture, std::vector<PngChunk> before) {
  return pngFileOf(picture, PngLayout().chunksBefore(std::move(before)).compression(1));
}

class Dice {
 public:
  unsigned below(unsigned n) { return static_cast<unsigned>(generator_() % n); }

 private:
  std::mt19937 generator_{7};
};

// Rows as a board's are: pixels repeated in runs, rows repeated for a few
// rows, every filter in turn (Paeth every fifth row), so that the filters
// are undone over long flat stretches of the row above and across their
// edges, for every pixel size: the same bits as the library's, read with
// ISA-L.
TEST(PngRowsReduction, FlatRowsOfEveryPixelSize) {
  ScratchDir dir;
  const std::pair<int, int> layouts[] = {{kPngGrey, 8}, {kPngGrey, 16}, {kPngGreyAlpha, 8}, {kPngGreyAlpha, 16},
                                         {kPngRgb, 8},  {kPngRgb, 16},  {kPngRgba, 8},      {kPngRgba, 16}};
  Dice dice;
  for (const auto& [colour, depth] : layouts) {
    PngPicture picture(203, 40, colour, depth);
    const unsigned top = (1u << depth) - 1;
    for (std::uint32_t y = 0; y < 40; ++y) {
      if (y > 0 && dice.below(3) != 0) {
        std::copy(picture.row(y - 1), picture.row(y - 1) + picture.rowBytes(), picture.row(y));
        continue;
      }
      for (std::uint32_t x = 0; x < 203;) {
        const std::uint32_t run = 1 + dice.below(60);
        std::vector<unsigned> samples;
        for (int c = 0; c < picture.channels(); ++c) samples.push_back(dice.below(2) ? top : dice.below(top + 1));
        for (std::uint32_t k = 0; k < run && x < 203; ++k, ++x)
          for (int c = 0; c < picture.channels(); ++c) picture.setSample(x, y, c, samples[c]);
      }
    }
    const std::string png = withChunks(picture, {});
    EXPECT_TRUE(readsAsTheLibrary(dir, png)) << "colour type " << colour << ", depth " << depth;
    EXPECT_TRUE(readPngRows((dir / "sweep.png").c_str(), {}).inflatedAhead) << colour << " " << depth;
  }
}

// Grey of 1, 2, 4 and 8 bits: every value, without transparency and with
// each value transparent in turn (libpng then expands the samples to 8
// bits for the library); 16 bits: every value, and transparency (which
// makes the library's picture 16-bit RGBA) at values around the threshold.
TEST(PngRowsReduction, GreyOfEveryDepthAtEveryValue) {
  ScratchDir dir;
  for (int depth : {1, 2, 4, 8}) {
    const unsigned values = 1u << depth;
    PngPicture picture(values, 2, kPngGrey, depth);
    for (unsigned v = 0; v < values; ++v) picture.setSample(v, 0, 0, v), picture.setSample(v, 1, 0, values - 1 - v);
    EXPECT_TRUE(readsAsTheLibrary(dir, withChunks(picture, {}))) << "depth " << depth;
    for (unsigned t = 0; t < values; ++t)
      EXPECT_TRUE(readsAsTheLibrary(dir, withChunks(picture, {{"tRNS", bigEndian(t, 2)}})))
          << "depth " << depth << ", value " << t << " transparent";
  }
  PngPicture deep(256, 256, kPngGrey, 16);
  for (unsigned v = 0; v < 65536; ++v) deep.setSample(v % 256, v / 256, 0, v);
  EXPECT_TRUE(readsAsTheLibrary(dir, withChunks(deep, {}))) << "16 bits";
  for (unsigned t : {0u, 255u, 256u, 32511u, 32512u, 32767u, 65535u})
    EXPECT_TRUE(readsAsTheLibrary(dir, withChunks(deep, {{"tRNS", bigEndian(t, 2)}})))
        << "16 bits, " << t << " transparent";
}

// All 2^24 colours in one 4096 x 4096 picture, row y holding red y / 16:
// the luminance rule and its sixteen colours exactly on the threshold. With
// a transparent colour the library's picture is 32-bit RGBA instead.
TEST(PngRowsReduction, EveryRgbColour) {
  ScratchDir dir;
  PngPicture picture(4096, 4096, kPngRgb, 8);
  for (std::uint32_t y = 0; y < 4096; ++y) {
    std::uint8_t* row = picture.row(y);
    for (std::uint32_t x = 0; x < 4096; ++x) {
      const std::uint32_t colour = y << 12 | x;
      row[3 * x] = static_cast<std::uint8_t>(colour >> 16);
      row[3 * x + 1] = static_cast<std::uint8_t>(colour >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(colour);
    }
  }
  EXPECT_TRUE(readsAsTheLibrary(dir, withChunks(picture, {})));
  EXPECT_TRUE(readsAsTheLibrary(
      dir, withChunks(picture, {{"tRNS", bigEndian(176, 2) + bigEndian(108, 2) + bigEndian(164, 2)}})))
      << "with a transparent colour";
}

// Grey and alpha of 8 bits: every pair. Of 16 bits: every grey with alphas
// at the extremes and the middle, every alpha with greys around the
// threshold, and random pairs.
TEST(PngRowsReduction, EveryGreyAlphaPair) {
  ScratchDir dir;
  PngPicture pairs(256, 256, kPngGreyAlpha, 8);
  for (unsigned g = 0; g < 256; ++g)
    for (unsigned a = 0; a < 256; ++a) pairs.setSample(g, a, 0, g), pairs.setSample(g, a, 1, a);
  EXPECT_TRUE(readsAsTheLibrary(dir, withChunks(pairs, {}))) << "8 bits";

  Dice dice;
  const unsigned alphas[] = {0, 1, 255, 256, 32767, 32768, 65534, 65535};
  const unsigned greys[] = {0, 32511, 32512, 32767, 32768, 33023, 65535, 1};
  PngPicture deep(65536, 32, kPngGreyAlpha, 16);
  for (std::uint32_t v = 0; v < 65536; ++v) {
    for (std::uint32_t k = 0; k < 8; ++k) {
      deep.setSample(v, k, 0, v), deep.setSample(v, k, 1, alphas[k]);
      deep.setSample(v, 8 + k, 0, greys[k]), deep.setSample(v, 8 + k, 1, v);
    }
    for (std::uint32_t k = 16; k < 32; ++k)
      deep.setSample(v, k, 0, dice.below(65536)), deep.setSample(v, k, 1, dice.below(65536));
  }
  EXPECT_TRUE(readsAsTheLibrary(dir, withChunks(deep, {}))) << "16 bits";
}

// Colours for the columns of a sweep: the sixteen on the threshold, the
// extremes, every colour whose weighted sum lies within one blue step of the
// threshold taken at an even stride, and random colours for the rest.
std::vector<std::uint32_t> sampleColours(std::size_t count, Dice& dice) {
  std::vector<std::uint32_t> colours = coloursOnTheThreshold();
  colours.push_back(0x000000);
  colours.push_back(0xffffff);
  std::vector<std::uint32_t> near;
  for (unsigned r = 0; r < 256; ++r)
    for (unsigned g = 0; g < 256; ++g)
      for (unsigned b = 0; b < 256; ++b) {
        const long sum = 2126L * r + 7152L * g + 722L * b;
        if (sum != 1265000 && sum >= 1265000 - 722 && sum <= 1265000 + 722) near.push_back(r << 16 | g << 8 | b);
      }
  const std::size_t wanted = count / 2;
  for (std::size_t i = 0; i < wanted && i < near.size(); ++i) colours.push_back(near[i * near.size() / wanted]);
  while (colours.size() < count) colours.push_back(dice.below(1u << 24));
  return colours;
}

// RGBA of 8 bits: 4096 colours (the threshold's among them), each at every
// alpha; alpha never counts.
TEST(PngRowsReduction, RgbaAtEveryAlpha) {
  ScratchDir dir;
  Dice dice;
  const std::vector<std::uint32_t> colours = sampleColours(4096, dice);
  PngPicture picture(4096, 256, kPngRgba, 8);
  for (std::uint32_t x = 0; x < 4096; ++x)
    for (std::uint32_t a = 0; a < 256; ++a) {
      for (int c = 0; c < 3; ++c) picture.setSample(x, a, c, (colours[x] >> (16 - 8 * c)) & 0xff);
      picture.setSample(x, a, 3, a);
    }
  EXPECT_TRUE(readsAsTheLibrary(dir, withChunks(picture, {})));
}

// RGB and RGBA of 16 bits, by their top bytes: each channel through all
// 65536 values with the others random, the sample colours of the 8-bit
// sweeps as top bytes with random low bytes, and random colours; RGB also
// with a transparent colour (the library's picture is then 16-bit RGBA).
TEST(PngRowsReduction, DeepColourSamples) {
  ScratchDir dir;
  Dice dice;
  const std::vector<std::uint32_t> colours = sampleColours(2048, dice);
  for (int colourType : {kPngRgb, kPngRgba}) {
    PngPicture picture(65536, 48, colourType, 16);
    const int channels = picture.channels();
    for (std::uint32_t v = 0; v < 65536; ++v) {
      for (std::uint32_t y = 0; y < 12; ++y) {
        for (int c = 0; c < channels; ++c) picture.setSample(v, y, c, dice.below(65536));
        picture.setSample(v, y, static_cast<int>(y / 4), v);
      }
      for (std::uint32_t y = 12; y < 32; ++y) {
        const std::uint32_t colour = colours[(v * 20 + y - 12) % colours.size()];
        for (int c = 0; c < 3; ++c)
          picture.setSample(v, y, c, ((colour >> (16 - 8 * c)) & 0xff) << 8 | dice.below(256));
        if (channels == 4) picture.setSample(v, y, 3, dice.below(65536));
      }
      for (std::uint32_t y = 32; y < 48; ++y)
        for (int c = 0; c < channels; ++c) picture.setSample(v, y, c, dice.below(65536));
    }
    EXPECT_TRUE(readsAsTheLibrary(dir, withChunks(picture, {}))) << "colour type " << colourType;
    if (colourType == kPngRgb) {
      const std::string transparent = bigEndian(picture.sample(5, 40, 0), 2) + bigEndian(picture.sample(5, 40, 1), 2) +
                                      bigEndian(picture.sample(5, 40, 2), 2);
      EXPECT_TRUE(readsAsTheLibrary(dir, withChunks(picture, {{"tRNS", transparent}}))) << "with a transparent colour";
    }
  }
}

struct PaletteKind {
  const char* name;
  std::function<std::vector<std::uint32_t>(unsigned entries, Dice&)> colours;
  int repeats;  // random kinds are drawn several times
};

std::vector<std::uint32_t> greys(unsigned entries, const std::function<unsigned(unsigned)>& level) {
  std::vector<std::uint32_t> colours;
  for (unsigned i = 0; i < entries; ++i) colours.push_back(level(i) * 0x010101u);
  return colours;
}

// Palettes of every depth: every index, ascending in one row and descending
// in the other, with no transparency, one entry's, and every entry's. Grey
// ramps upwards and downwards (at 8 bits the library takes the identity
// ramps for grey pictures of their own), shuffled greys, colours, the
// colours on the threshold, and palettes shorter than the indices used:
// past its end an index shows the library's defaults, a grey ramp in an 8-bit
// picture and black in a 4-bit one. A one-bit picture without transparency
// keeps its stored bits, whatever the palette shows.
TEST(PngRowsReduction, PalettesOfEveryDepth) {
  const std::vector<PaletteKind> kinds = {
      {"grey ramp", [](unsigned n, Dice&) { return greys(n, [n](unsigned i) { return i * 255 / (n - 1); }); }, 1},
      {"identity greys", [](unsigned n, Dice&) { return greys(n, [](unsigned i) { return i; }); }, 1},
      {"inverted ramp", [](unsigned n, Dice&) { return greys(n, [n](unsigned i) { return 255 - i * 255 / (n - 1); }); },
       1},
      {"inverted identity", [](unsigned n, Dice&) { return greys(n, [n](unsigned i) { return n - 1 - i; }); }, 1},
      {"shuffled greys", [](unsigned n, Dice& dice) { return greys(n, [&dice](unsigned) { return dice.below(256); }); },
       16},
      {"colours",
       [](unsigned n, Dice& dice) {
         std::vector<std::uint32_t> c;
         for (unsigned i = 0; i < n; ++i) c.push_back(dice.below(1u << 24));
         return c;
       },
       16},
      {"colours on the threshold and one step above",
       [](unsigned n, Dice&) {
         const std::vector<std::uint32_t> ties = coloursOnTheThreshold();
         std::vector<std::uint32_t> c;
         for (unsigned i = 0; i < n; ++i) c.push_back(ties[i % 16] + (i / 16 % 2 ? 0x000001u : 0));
         return c;
       },
       1},
      {"one white entry", [](unsigned, Dice&) { return std::vector<std::uint32_t>{0xffffff}; }, 1},
      {"half the entries, white",
       [](unsigned n, Dice&) { return std::vector<std::uint32_t>(std::max(1u, n / 2), 0xffffff); }, 1},
      {"three dark entries",
       [](unsigned, Dice&) {
         return std::vector<std::uint32_t>{0x101010, 0x202020, 0x7e7e7e};
       },
       1},
      {"100 dark entries", [](unsigned, Dice&) { return std::vector<std::uint32_t>(100, 0x202020); }, 1},
  };
  ScratchDir dir;
  Dice dice;
  for (int depth : {1, 2, 4, 8}) {
    const unsigned indices = 1u << depth;
    PngPicture picture(indices, 2, kPngPalette, depth);
    for (unsigned i = 0; i < indices; ++i) picture.setSample(i, 0, 0, i), picture.setSample(i, 1, 0, indices - 1 - i);
    for (const PaletteKind& kind : kinds)
      for (int repeat = 0; repeat < kind.repeats; ++repeat) {
        std::vector<std::uint32_t> colours = kind.colours(indices, dice);
        colours.resize(std::min<std::size_t>(colours.size(), indices));
        for (std::size_t transparent : {std::size_t{0}, std::size_t{1}, colours.size()}) {
          std::vector<PngChunk> chunks{{"PLTE", paletteData(colours)}};
          std::string alphas;
          for (std::size_t i = 0; i < transparent; ++i) alphas += static_cast<char>(dice.below(256));
          if (transparent) chunks.push_back({"tRNS", alphas});
          const ReaderComparison comparison = bothReaders(dir, withChunks(picture, chunks));
          // A palette of one colour is all lit or all dark: only the
          // agreement counts here.
          EXPECT_EQ(comparison.verdict, ReaderComparison::kBothRead)
              << "depth " << depth << ", " << kind.name << " #" << repeat << ", " << transparent
              << " transparent: " << comparison.difference;
        }
      }
  }
}

// Gamma-corrected samples: every 8-bit and 16-bit grey, and every 2- and
// 4-bit grey (corrected at their own depth or after their expansion), at
// gAMA values that leave the samples as they are, that change them a
// little and a lot, and that libpng ignores.
TEST(PngRowsReduction, GammaCorrectedGreyAtEveryValue) {
  ScratchDir dir;
  std::vector<PngPicture> pictures;
  for (int depth : {2, 4, 8}) {
    const unsigned values = 1u << depth;
    pictures.emplace_back(values, 1, kPngGrey, depth);
    for (unsigned v = 0; v < values; ++v) pictures.back().setSample(v, 0, 0, v);
  }
  pictures.emplace_back(256, 256, kPngGrey, 16);
  for (unsigned v = 0; v < 65536; ++v) pictures.back().setSample(v % 256, v / 256, 0, v);
  for (const PngPicture& picture : pictures)
    for (std::uint32_t gamma : {15u, 20000u, 43181u, 45455u, 47848u, 100000u, 1000000u, 100000000u})
      for (bool transparent : {false, true}) {
        std::vector<PngChunk> chunks{{"gAMA", bigEndian(gamma)}};
        if (transparent) chunks.push_back({"tRNS", bigEndian(1, 2)});
        EXPECT_TRUE(readsAsTheLibrary(dir, withChunks(picture, chunks)))
            << "depth " << picture.bitDepth() << ", gAMA " << gamma << (transparent ? ", with tRNS" : "");
      }
}

}  // namespace
}  // namespace vemo::testing

namespace vemo::testing {
namespace {

// The image data of a 40 x 30 grey picture, and files made of it.
class InflaterCases {
 public:
  InflaterCases() : picture_(40, 30, kPngGrey, 8) {
    for (std::uint32_t y = 0; y < 30; ++y)
      for (std::uint32_t x = 0; x < 40; ++x) picture_.setSample(x, y, 0, (x * 7 + y * 13) % 256);
    raw_ = picture_.scanLines(false);
  }

  const std::string& raw() const { return raw_; }
  std::string deflatedAt(int level, int windowBits = 15, const std::string* data = nullptr) const {
    return deflatedWith(data ? *data : raw_, level, windowBits);
  }
  // The image data coded by hand in one dynamic block: every byte a
  // literal.
  std::string byHand(BlockCodes codes) const {
    DeflateBits bits;
    dynamicBlock(bits, raw_, codes);
    return zlibStream(bits.bytes(), raw_);
  }
  // The file with the stream in IDATs of the given data.
  std::string file(std::vector<std::string> idats, std::vector<PngChunk> after = {}) const {
    std::vector<PngChunk> chunks{headerChunk(picture_, false)};
    for (std::string& data : idats) chunks.push_back({"IDAT", std::move(data)});
    chunks.insert(chunks.end(), after.begin(), after.end());
    chunks.push_back({"IEND", ""});
    return pngOf(chunks);
  }

 private:
  PngPicture picture_;
  std::string raw_;
};

// Literals of eight bits and two of nine, no distances, and the lengths'
// code: complete codes, unless one is made otherwise.
BlockCodes completeCodes() {
  BlockCodes codes{std::vector<int>(257, 8), {0}, std::vector<int>(19, 0)};
  codes.literals[255] = codes.literals[256] = 9;
  codes.codeLengths[0] = 1, codes.codeLengths[8] = 2, codes.codeLengths[9] = 2;
  return codes;
}

struct InflaterCase {
  const char* name;
  std::string png;
  bool read;          // both readers read it, to the same raster; else both refuse it
  bool ahead = true;  // a read file: inflated by ISA-L, not read again with zlib
};

std::vector<InflaterCase> inflaterCases() {
  const InflaterCases c;
  const std::string z = c.deflatedAt(6);
  const auto cut = [](const std::string& s, std::size_t from, std::size_t size = std::string::npos) {
    return s.substr(from, size);
  };
  std::vector<std::string> bytewise;
  for (char b : z) bytewise.push_back(std::string(1, b));
  BlockCodes incompleteLiterals = completeCodes(), incompleteDistances = completeCodes(),
             incompleteLengths = completeCodes();
  incompleteLiterals.literals[254] = 9;  // 253 of eight bits and three of nine
  incompleteDistances.distances = {2};
  incompleteLengths.codeLengths[0] = 2;
  std::string badChecksum = z;
  badChecksum.back() ^= 1;
  std::string emptyStoredBlocks;
  for (int i = 0; i < 400; ++i) emptyStoredBlocks += std::string("\x00\x00\x00\xff\xff", 5);
  const std::string rowShort = c.raw().substr(0, c.raw().size() - 41), rowMore = c.raw() + c.raw().substr(0, 41);
  PngChunk badIdat{"IDAT", z, true};
  std::vector<PngChunk> badIdatFile{headerChunk(PngPicture(40, 30, kPngGrey, 8), false), badIdat, {"IEND", ""}};
  std::string badIend = c.file({z});
  badIend.back() ^= 1;
  return {
      {"zlib's stream", c.file({z}), true},
      {"zlib's stored blocks", c.file({c.deflatedAt(0)}), true},
      {"a byte an IDAT", c.file(bytewise), true},
      {"the checksum in an IDAT of its own", c.file({cut(z, 0, z.size() - 4), cut(z, z.size() - 4)}), true},
      {"empty IDATs after the stream's", c.file({z, "", ""}), true},
      {"codes made by hand", c.file({c.byHand(completeCodes())}), true},
      {"a window of 2 KiB for 1230 bytes", c.file({c.deflatedAt(6, 11)}), true},
      {"a bad checksum in a text chunk after the image", c.file({z}, {{"tEXt", std::string("a\0b", 3), true}}), true},
      // ISA-L inflates these five to the right data; zlib refuses them.
      {"an incomplete literal code", c.file({c.byHand(incompleteLiterals)}), false},
      {"an incomplete distance code", c.file({c.byHand(incompleteDistances)}), false},
      {"an incomplete code-length code", c.file({c.byHand(incompleteLengths)}), false},
      {"a window of 64 KiB", c.file({std::string("\x88\x1c", 2) + cut(z, 2)}), false},
      {"a preset dictionary",
       c.file({zlibStreamWithHead(std::string("\x78\xbb\0\0\0\x01", 6), cut(z, 2, z.size() - 6), c.raw())}), false},
      {"a bad checksum", c.file({badChecksum}), false},
      {"the stream a row short", c.file({c.deflatedAt(6, 15, &rowShort)}), false},
      {"the stream cut before its checksum", c.file({cut(z, 0, z.size() - 4)}), false},
      {"the stream cut in half", c.file({cut(z, 0, z.size() / 2)}), false},
      {"an IDAT's checksum wrong", pngOf(badIdatFile), false},
      {"IDATs split by a text chunk",
       pngOf({headerChunk(PngPicture(40, 30, kPngGrey, 8), false),
              {"IDAT", cut(z, 0, 20)},
              {"tEXt", "a"},
              {"IDAT", cut(z, 20)},
              {"IEND", ""}}),
       false},
      {"IEND's checksum wrong", badIend, false},
      // libpng reads these as the library reads them; the feed gives up,
      // and zlib reads them again.
      {"a bad checksum in an IDAT of its own",
       c.file({cut(badChecksum, 0, z.size() - 4), cut(badChecksum, z.size() - 4)}), true, false},
      {"bytes after the stream", c.file({z + "trailing"}), true, false},
      {"an IDAT of other bytes after the stream's", c.file({z, "garbage"}), true, false},
      {"a row more than the picture", c.file({c.deflatedAt(6, 15, &rowMore)}), true, false},
      {"a window of 512 bytes for 1230", c.file({c.deflatedAt(6, 9)}), true, false},
      {"an IDAT longer than libpng's bound for the picture", c.file({cut(z, 0, 2) + emptyStoredBlocks + cut(z, 2)}),
       true, false},
  };
}

// The image data's edge cases, where ISA-L's inflater and zlib's differ
// among them: the rows reader reads or refuses each file as the library
// does, and reads it with ISA-L wherever it is sound and plain.
TEST(PngRowsInflater, ReadsTheImageDataAsTheLibraryReadsIt) {
  ScratchDir dir;
  for (const InflaterCase& c : inflaterCases()) {
    const ReaderComparison comparison = bothReaders(dir, c.png);
    EXPECT_EQ(comparison.verdict, c.read ? ReaderComparison::kBothRead : ReaderComparison::kBothRefuse)
        << c.name << ": " << comparison.difference;
    const PngRows rows = readPngRows((dir / "sweep.png").c_str(), {});
    EXPECT_EQ(rows.outcome, c.read ? PngRows::kRead : PngRows::kRefused) << c.name;
    if (c.read) {
      EXPECT_EQ(rows.inflatedAhead, c.ahead) << c.name;
    }
  }
}

}  // namespace
}  // namespace vemo::testing

#include "support/png_variants.h"

namespace vemo::testing {
namespace {

// Every variant the format's rules make sound, whatever its chunks, is
// read with ISA-L: the feed gives up on none of them.
TEST(PngRowsInflater, ReadsEverySoundVariantWithIsal) {
  ScratchDir dir;
  const std::string path = dir / "variant.png";
  unsigned sound = 0;
  std::vector<std::string> readAgain;
  for (const PngVariant& variant : pngVariants()) {
    if (variant.expected != LibraryDecision::kRead) continue;
    ++sound;
    writeFile(path, variant.bytes);
    const PngRows rows = readPngRows(path.c_str(), {});
    if (rows.outcome != PngRows::kRead || !rows.inflatedAhead)
      readAgain.push_back("[" + variant.group + "] " + variant.name);
  }
  EXPECT_GT(sound, 4000u);
  EXPECT_EQ(readAgain, std::vector<std::string>{});
}

// Rasters of every size the reader takes its pages by: under 4 MiB, all
// at once; up to 16 MiB, each large page by the reader as its rows come;
// larger, by the page filler beside it. Most of the raster's bytes are lit,
// so that a page's first byte lost to the taking of the page shows; the
// palette picture's rows go through the row placer.
TEST(PngRowsReduction, RastersOfEverySizeOfPages) {
  ScratchDir dir;
  struct Case {
    std::uint32_t width, height;
    int colourType, depth;
  };
  const Case cases[] = {
      {8000, 3000, kPngGrey, 1},     // 3 MB, all at once
      {12000, 4000, kPngGrey, 1},    // 6 MB, by the reader
      {5000, 7000, kPngPalette, 8},  // 4.4 MB, by the reader, placed beside it
      {20000, 7000, kPngGrey, 1},    // 17.5 MB, by the filler
  };
  std::vector<std::uint32_t> ramp;
  for (std::uint32_t i = 0; i < 256; ++i) ramp.push_back(i * 0x010101u);
  for (const Case& c : cases) {
    PngPicture picture(c.width, c.height, c.colourType, c.depth);
    const auto stored = [&c](std::size_t k, std::uint32_t y) -> std::uint8_t {
      if (c.depth == 8) return static_cast<std::uint8_t>((k * 7 + y * 3) % 256);
      return (k * 7 + y * 13) % 5 == 0 ? 0xff : 0x15;
    };
    for (std::uint32_t y = 0; y < c.height; ++y) {
      std::uint8_t* row = picture.row(y);
      for (std::size_t k = 0; k < picture.rowBytes(); ++k) row[k] = stored(k, y);
    }
    const std::vector<PngChunk> chunks =
        c.colourType == kPngPalette ? std::vector<PngChunk>{{"PLTE", paletteData(ramp)}} : std::vector<PngChunk>{};
    EXPECT_TRUE(readsAsTheLibrary(dir, withChunks(picture, chunks))) << c.width << " x " << c.height;
  }
}

}  // namespace
}  // namespace vemo::testing
