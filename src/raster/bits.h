// Bit tricks on the 64-bit words that rows of the one-bit raster are read as.
#pragma once

#include <cstdint>

namespace vemo {

// The word with its bits in the opposite order.
inline std::uint64_t reverseBits(std::uint64_t v) {
  v = __builtin_bswap64(v);
  v = ((v >> 4) & 0x0F0F0F0F0F0F0F0FULL) | ((v & 0x0F0F0F0F0F0F0F0FULL) << 4);
  v = ((v >> 2) & 0x3333333333333333ULL) | ((v & 0x3333333333333333ULL) << 2);
  return ((v >> 1) & 0x5555555555555555ULL) | ((v & 0x5555555555555555ULL) << 1);
}

// The number of bits set, in a few operations: the baseline x86-64 the
// package is built for has no instruction for it, and the compiler's
// builtin then calls a function that looks bytes up in a table.
inline std::uint64_t bitsSet(std::uint64_t v) {
  v = v - ((v >> 1) & 0x5555555555555555ULL);
  v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return (v * 0x0101010101010101ULL) >> 56;
}

}  // namespace vemo
