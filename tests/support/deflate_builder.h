// Deflate streams made by hand, for the inflaters' edge cases: blocks whose
// Huffman codes are whatever the case needs, complete or not, and zlib
// streams around them with any header.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vemo::testing {

// Bits in deflate's order: values from their lowest bit, Huffman codes from
// their highest.
class DeflateBits {
 public:
  void value(std::uint32_t value, unsigned bits);
  void code(std::uint32_t code, unsigned bits);
  void toByte();
  std::string bytes() const;

 private:
  std::string bytes_;
  unsigned pending_ = 0, count_ = 0;
};

// The canonical codes of `lengths` (0: no code).
std::vector<std::uint32_t> canonicalCodes(const std::vector<int>& lengths);

// The codes of a dynamic block: the lengths of the literal and length
// symbols (257 at least), of the distance symbols (1 at least) and of the
// code-length code's 19 symbols, which must give a code to every length
// used; the lengths are written one by one.
struct BlockCodes {
  std::vector<int> literals, distances, codeLengths;
};

// A dynamic block of `data` as literals alone; the codes must give every
// byte of it a code, and the end of the block.
void dynamicBlock(DeflateBits& bits, const std::string& data, const BlockCodes& codes, bool final = true);

// `deflate` in a zlib stream with `head` for its two header bytes (made of
// `method` with the check bits right unless `head` is given whole), and
// the Adler-32 checksum of `data`.
std::string zlibStream(const std::string& deflate, const std::string& data, std::uint8_t method = 0x78);
std::string zlibStreamWithHead(const std::string& head, const std::string& deflate, const std::string& data);

// `data` as zlib itself compresses it: a whole zlib stream at `level` (0:
// stored blocks), with a window of 2^windowBits bytes, `strategy` and
// `memoryLevel` as deflateInit2 takes them.
std::string deflatedWith(const std::string& data, int level, int windowBits = 15, int strategy = Z_DEFAULT_STRATEGY,
                         int memoryLevel = 8);

}  // namespace vemo::testing
