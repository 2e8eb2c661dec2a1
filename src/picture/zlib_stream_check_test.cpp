// The check of a zlib stream against zlib's own inflater: hand-made streams
// on either side of each of zlib's rules (where ISA-L's inflater is more
// lenient among them), and zlib's own streams of every level and strategy,
// damaged at random, given in pieces of every size. The check must find
// sound exactly what zlib inflates whole (its checksum aside: the inflater
// that makes the data checks it), and count the same bytes.
#include "picture/zlib_stream_check.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "support/deflate_builder.h"

namespace vemo::testing {
namespace {

struct Verdict {
  bool sound;
  std::uint64_t made;
};

// zlib's inflater on the whole stream, without checking the checksum.
Verdict zlibVerdict(const std::string& stream) {
  z_stream z{};
  inflateInit(&z);
  inflateValidate(&z, 0);
  std::string out(1 << 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    status = inflate(&z, Z_NO_FLUSH);
  }
  const Verdict verdict{status == Z_STREAM_END && z.avail_in == 0, z.total_out};
  inflateEnd(&z);
  return verdict;
}

// The check given `stream` in pieces of the sizes `piece` draws.
template <typename Piece>
Verdict checked(const std::string& stream, Piece piece) {
  ZlibStreamCheck check;
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t n = std::min(stream.size() - at, piece());
    check.take(reinterpret_cast<const std::uint8_t*>(stream.data()) + at, n);
    at += n;
  }
  return {check.finish() == ZlibStreamCheck::Verdict::kSound, check.made()};
}

std::vector<int> lengthsOf(std::size_t count, std::vector<std::pair<int, int>> given) {
  std::vector<int> lengths(count, 0);
  for (auto [symbol, length] : given) lengths[static_cast<std::size_t>(symbol)] = length;
  return lengths;
}

// The data of the hand-made blocks: bytes 0 and 255, and their codes.
const std::string kData = std::string(300, '\0') + std::string(200, '\xff');
const std::vector<int> kCodeLengths = lengthsOf(19, {{0, 1}, {1, 2}, {2, 2}});

std::string dynamicStream(const BlockCodes& codes) {
  DeflateBits bits;
  dynamicBlock(bits, kData, codes);
  return zlibStream(bits.bytes(), kData);
}

BlockCodes literalCodes(std::vector<std::pair<int, int>> literals, std::vector<int> distances = {0},
                        std::vector<int> codeLengths = kCodeLengths) {
  return {lengthsOf(257, std::move(literals)), std::move(distances), std::move(codeLengths)};
}

// A fixed block: the literal 'A', then `more` bits, then the block's end.
std::string fixedStream(const std::function<void(DeflateBits&)>& more, const std::string& data) {
  DeflateBits bits;
  bits.value(1, 1), bits.value(1, 2);
  bits.code(0x30 + 'A', 8);
  more(bits);
  bits.code(0, 7);
  return zlibStream(bits.bytes(), data);
}

std::string withHead(std::string stream, std::uint8_t method, std::uint8_t flags) {
  stream[0] = static_cast<char>(method), stream[1] = static_cast<char>(flags);
  return stream;
}

struct HandCase {
  const char* name;
  std::string stream;
  bool sound;               // by the check
  bool leftToZlib = false;  // not sound by the check, whatever zlib makes of it
};

std::vector<HandCase> handCases() {
  std::string text(5000, '\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + (i * i) % 23);
  const std::string z = deflatedWith(text, 6);
  const std::string stored = deflatedWith(text, 0);
  return {
      {"complete codes", dynamicStream(literalCodes({{0, 1}, {255, 2}, {256, 2}})), true},
      // ISA-L inflates these three; zlib refuses them.
      {"an incomplete literal code", dynamicStream(literalCodes({{0, 2}, {255, 2}, {256, 2}})), false},
      {"an incomplete distance code", dynamicStream(literalCodes({{0, 1}, {255, 2}, {256, 2}}, {2})), false},
      {"an incomplete code-length code",
       dynamicStream(literalCodes({{0, 1}, {255, 2}, {256, 2}}, {0}, lengthsOf(19, {{0, 2}, {1, 2}, {2, 2}}))), false},
      {"one distance code of one bit", dynamicStream(literalCodes({{0, 1}, {255, 2}, {256, 2}}, {1})), true},
      {"two literals of one bit and the end", dynamicStream(literalCodes({{0, 1}, {255, 1}, {256, 2}})), false},
      {"no end of block", dynamicStream(literalCodes({{0, 1}, {255, 1}})), false},
      {"287 literal and length codes", dynamicStream({lengthsOf(287, {{0, 1}, {255, 2}, {256, 2}}), {0}, kCodeLengths}),
       false},
      {"31 distance codes",
       dynamicStream({lengthsOf(257, {{0, 1}, {255, 2}, {256, 2}}), std::vector<int>(31, 0), kCodeLengths}), false},
      {"fixed: length code 286", fixedStream([](DeflateBits& b) { b.code(0xC0 + 6, 8); }, "A"), false},
      {"fixed: distance code 30",
       fixedStream([](DeflateBits& b) { b.code(1, 7), b.code(30, 5), b.value(0, 13); }, "AAAA"), false},
      {"fixed: a distance back to the first byte",
       fixedStream([](DeflateBits& b) { b.code(1, 7), b.code(0, 5); }, "AAAA"), true},
      {"fixed: a distance before the first byte",
       fixedStream([](DeflateBits& b) { b.code(1, 7), b.code(1, 5); }, "AAAA"), false},
      {"a stored block", zlibStream(std::string("\x01\x04\x00\xfb\xff", 5) + "AAAA", "AAAA"), true},
      {"a stored block, its length's complement wrong",
       zlibStream(std::string("\x01\x04\x00\xfa\xff", 5) + "AAAA", "AAAA"), false},
      {"block type 3", zlibStream(std::string("\x07\x00", 2), ""), false},
      {"zlib's stream", z, true},
      {"zlib's stored blocks", stored, true},
      {"the header's check bits wrong", withHead(z, 0x78, 0x9d), false},
      {"compression method 7", withHead(z, 0x77, 0x09), false},
      // ISA-L inflates this one too.
      {"a window of 64 KiB", withHead(z, 0x88, 0x1c), false},
      {"a preset dictionary",
       zlibStreamWithHead(std::string("\x78\xbb\x00\x00\x00\x01", 6), z.substr(2, z.size() - 6), text), false},
      // Whether zlib reaches back past a window smaller than the data
      // depends on where each of its calls' output ends: left to it.
      {"a window of 512 bytes for 5000", deflatedWith(text, 6, 9), false, true},
      {"a window of 8 KiB for 5000", deflatedWith(text, 6, 13), true},
      {"the checksum missing", z.substr(0, z.size() - 4), false},
      {"three checksum bytes", z.substr(0, z.size() - 1), false},
      {"bytes after the checksum", z + "xyz", false},
      {"a second stream after the first", z + z, false},
      {"cut in half", z.substr(0, z.size() / 2), false},
      {"empty", "", false},
  };
}

TEST(ZlibStreamCheck, HoldsStreamsToZlibsRules) {
  for (const HandCase& c : handCases()) {
    const Verdict zlib = zlibVerdict(c.stream);
    if (!c.leftToZlib) {
      EXPECT_EQ(zlib.sound, c.sound) << c.name << ": zlib's verdict";
    }
    std::mt19937 dice(1);
    for (const std::size_t piece : {std::size_t{1 << 20}, std::size_t{1}, std::size_t{7}, std::size_t{0}}) {
      const Verdict check = checked(c.stream, [&] { return piece ? piece : 1 + dice() % 300; });
      EXPECT_EQ(check.sound, c.sound) << c.name << ", pieces of " << piece;
      if (c.sound) {
        EXPECT_EQ(check.made, zlib.made) << c.name << ", pieces of " << piece;
      }
    }
  }
}

// Streams of every level, strategy and memory level over data of every
// kind, damaged or not (a bit flipped anywhere or in the header and first
// block, cut, bytes after the end): the same verdict as zlib's.
TEST(ZlibStreamCheck, AgreesWithZlibOnItsOwnStreamsDamagedAtRandom) {
  std::mt19937 dice(20240611);
  const auto below = [&dice](std::size_t n) { return n ? dice() % n : 0; };
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  unsigned sound = 0;
  constexpr int kCases = 3000;
  for (int i = 0; i < kCases; ++i) {
    std::string data(below(i % 10 == 0 ? 200000 : 3000), '\0');
    const std::size_t kind = below(4);
    for (std::size_t k = 0; k < data.size(); ++k)
      data[k] = static_cast<char>(kind == 0   ? dice()
                                  : kind == 1 ? 'a' + dice() % 3
                                  : kind == 2 ? (k / 50) % 7
                                              : (k % 251 < 100 ? 0 : dice() % 2));
    std::string stream =
        deflatedWith(data, static_cast<int>(below(10)), 15, strategies[below(5)], 1 + static_cast<int>(below(9)));
    const std::size_t damage = below(3);
    if (damage == 1) stream[below(stream.size())] ^= static_cast<char>(1u << below(8));
    if (damage == 2) stream[std::min(stream.size() - 1, 2 + below(40))] ^= static_cast<char>(1u << below(8));
    if (below(20) == 0) stream.resize(below(stream.size() + 1));
    if (below(20) == 0) stream += "x";
    const Verdict zlib = zlibVerdict(stream);
    const Verdict check = checked(stream, [&] { return 1 + below(below(2) ? 100 : 70000); });
    sound += zlib.sound;
    ASSERT_EQ(check.sound, zlib.sound) << "case " << i << ", damage " << damage;
    if (zlib.sound) {
      ASSERT_EQ(check.made, zlib.made) << "case " << i;
    }
  }
  // Both verdicts must have come up often.
  EXPECT_GT(sound, kCases / 4u);
  EXPECT_LT(sound, kCases * 9u / 10);
}

}  // namespace
}  // namespace vemo::testing
