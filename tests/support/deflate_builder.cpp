/*
 * Writes deflate data bit by bit, so that a block can use Huffman codes a real compressor would
 * not choose, and wraps it as a zlib stream. Code lengths become canonical codes, which
 * dynamicBlock first describes in the block's head and then uses for the data. Nothing checks that
 * the lengths form a complete code or that the checksummed data matches the block.
 */
#include "support/deflate_builder.h"

#include <zlib.h>

#include <algorithm>

namespace vemo::testing {

// Between calls count_ stays from 0 to 7. From empty, value(1, 1) then value(2, 2) leave pending_
// at 5 and count_ at 3.
void DeflateBits::value(std::uint32_t value, unsigned bits) {
  for (unsigned i = 0; i < bits; ++i) {
    pending_ |= ((value >> i) & 1) << count_;
    if (++count_ == 8) bytes_ += static_cast<char>(pending_), pending_ = 0, count_ = 0;
  }
}

// Sends one bit at a time from the top: code 6 in 3 bits goes out as 1, 1, 0. Zero bits write
// nothing.
void DeflateBits::code(std::uint32_t code, unsigned bits) {
  for (unsigned i = bits; i-- > 0;) value(code >> i, 1);
}

void DeflateBits::toByte() {
  if (count_) value(0, 8 - count_);
}

// The unfinished byte is added to a copy, so more bits can still follow.
std::string DeflateBits::bytes() const { return count_ ? bytes_ + static_cast<char>(pending_) : bytes_; }

std::vector<std::uint32_t> canonicalCodes(const std::vector<int>& lengths) {
  std::uint32_t count[16] = {}, next[16] = {};
  for (int length : lengths) ++count[length];
  // Symbols without a code must not push up the first code of length 1.
  count[0] = 0;
  // Lengths 2, 1, 3, 3 give first codes 0, 2 and 6 for lengths 1 to 3, so the symbols get 10, 0,
  // 110 and 111.
  for (std::uint32_t length = 1, code = 0; length < 16; ++length) next[length] = code = (code + count[length - 1]) << 1;
  std::vector<std::uint32_t> codes(lengths.size(), 0);
  for (std::size_t s = 0; s < lengths.size(); ++s)
    if (lengths[s]) codes[s] = next[lengths[s]]++;
  return codes;
}

void dynamicBlock(DeflateBits& bits, const std::string& data, const BlockCodes& codes, bool final) {
  static const int kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  bits.value(final ? 1 : 0, 1);
  bits.value(2, 2);
  bits.value(static_cast<std::uint32_t>(codes.literals.size() - 257), 5);
  bits.value(static_cast<std::uint32_t>(codes.distances.size() - 1), 5);
  // Trailing zero lengths in kOrder are dropped, but the format sends at least four.
  int given = 19;
  while (given > 4 && codes.codeLengths[static_cast<std::size_t>(kOrder[given - 1])] == 0) --given;
  bits.value(static_cast<std::uint32_t>(given - 4), 4);
  for (int i = 0; i < given; ++i) bits.value(static_cast<std::uint32_t>(codes.codeLengths[kOrder[i]]), 3);
  const std::vector<std::uint32_t> lengthCodes = canonicalCodes(codes.codeLengths);
  // Both sets of lengths go out as one run, literals first.
  std::vector<int> all = codes.literals;
  all.insert(all.end(), codes.distances.begin(), codes.distances.end());
  for (int length : all)
    bits.code(lengthCodes[static_cast<std::size_t>(length)],
              static_cast<unsigned>(codes.codeLengths[static_cast<std::size_t>(length)]));
  const std::vector<std::uint32_t> literalCodes = canonicalCodes(codes.literals);
  for (unsigned char c : data) bits.code(literalCodes[c], static_cast<unsigned>(codes.literals[c]));
  bits.code(literalCodes[256], static_cast<unsigned>(codes.literals[256]));
}

std::string zlibStreamWithHead(const std::string& head, const std::string& deflate, const std::string& data) {
  const auto adler = static_cast<std::uint32_t>(
      adler32(1, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
  std::string trailer;
  // The checksum is stored highest byte first.
  for (int shift = 24; shift >= 0; shift -= 8) trailer += static_cast<char>(adler >> shift);
  return head + deflate + trailer;
}

std::string zlibStream(const std::string& deflate, const std::string& data, std::uint8_t method) {
  // The two header bytes, read as one big-endian number, must divide by 31: 0x7800 leaves 30, so
  // check is 1. The outer % 31 turns 31 into 0.
  const unsigned check = (31 - (method * 256u) % 31) % 31;
  return zlibStreamWithHead(std::string{static_cast<char>(method), static_cast<char>(check)}, deflate, data);
}

std::string deflatedWith(const std::string& data, int level, int windowBits, int strategy, int memoryLevel) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, windowBits, memoryLevel, strategy);
  // Room for the whole result lets a single Z_FINISH call end the stream.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace vemo::testing
