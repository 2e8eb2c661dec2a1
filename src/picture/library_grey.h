// The image library's reduction of a colour to one bit, shared by the
// readers that decode rows themselves.
#pragma once

#include <cstdint>

namespace vemo {

// The library's grey of a colour is (BYTE)(0.2126F * r + 0.7152F * g +
// 0.0722F * b + 0.5F) in 32-bit floats, lit from 127: in integers, the
// weighted sum against 126.5, where two of the sixteen colours exactly on
// that boundary come out a hair below it in 32-bit floats (checked for all
// 2^24 colours).
inline bool lumaLit(unsigned r, unsigned g, unsigned b) {
  const unsigned sum = 2126 * r + 7152 * g + 722 * b;
  if (sum != 1265000) return sum > 1265000;
  return !((r == 176 && g == 108 && b == 164) || (r == 241 && g == 91 && b == 141));
}

// The lit bits of 8-bit colour pixels of `channels` bytes each, red, green
// and blue at the given offsets, eight at a time into whole bytes of `out`:
// the luminance sums without a branch, the rare pixels exactly on the
// boundary then by the full rule. Returns how many pixels it placed.
template <unsigned channels, unsigned red, unsigned green, unsigned blue>
std::uint32_t placeColour8(const std::uint8_t* row, std::uint32_t count, std::uint8_t* out) {
  std::uint32_t k = 0;
  for (; k + 8 <= count; k += 8) {
    unsigned byte = 0, onBoundary = 0;
    for (std::uint32_t j = 0; j < 8; ++j) {
      const std::uint8_t* p = row + channels * (k + j);
      const unsigned sum = 2126u * p[red] + 7152u * p[green] + 722u * p[blue];
      byte = byte << 1 | unsigned(sum > 1265000);
      onBoundary |= unsigned(sum == 1265000);
    }
    if (onBoundary) {
      byte = 0;
      for (std::uint32_t j = 0; j < 8; ++j) {
        const std::uint8_t* p = row + channels * (k + j);
        byte = byte << 1 | unsigned(lumaLit(p[red], p[green], p[blue]));
      }
    }
    out[k / 8] = static_cast<std::uint8_t>(byte);
  }
  return k;
}

}  // namespace vemo
