#include "gcode/coordinate_text.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace vemo {
namespace {

constexpr std::uint64_t kPowersOfTen[] = {1,       10,       100,       1000,       10000,         100000,
                                          1000000, 10000000, 100000000, 1000000000, 10000000000ULL};

// Magnitudes of 10^-3 up to below 10^6: they are written in fixed notation
// with no exponent, and the exact value times the power of ten needed fits
// in 64 bits.
constexpr float kSmallest = 0.001f;
constexpr float kLargest = 1000000.0f;

// The value mantissa * 2^-shift rounded to seven significant digits: the
// digits, and how many of them follow the decimal point.
struct Rounded {
  std::uint64_t digits;
  int decimals;
};

Rounded roundToSevenDigits(std::uint64_t mantissa, int shift, int decimals) {
  for (;;) {
    const std::uint64_t scaled = mantissa * kPowersOfTen[decimals];
    std::uint64_t digits = scaled >> shift;
    if (digits >= 10000000) {
      --decimals;
      continue;
    }
    if (digits < 1000000) {
      ++decimals;
      continue;
    }
    // Round half to even on the exact remainder, as the general formatter
    // does; 9999999.5 units round up to 10^7, whose text is the same as that
    // of the next decade's 10^6.
    const std::uint64_t remainder = scaled & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << shift >> 1;
    if (remainder > half || (remainder == half && (digits & 1) != 0)) ++digits;
    return {digits, decimals};
  }
}

}  // namespace

char* coordinateTextTo(char* out, float value) {
  const float magnitude = std::fabs(value);
  if (!(magnitude >= kSmallest && magnitude < kLargest)) return formatSingleTo(out, value);

  // magnitude = mantissa * 2^-shift, with shift from 4 (below 2^20) to 33.
  const auto bits = std::bit_cast<std::uint32_t>(magnitude);
  const std::uint64_t mantissa = (bits & 0x7FFFFF) | 0x800000;
  const int shift = 150 - static_cast<int>(bits >> 23);
  // A first guess of the decimals that give seven digits, from the binary
  // exponent times log10(2); the rounding step corrects it by one where
  // needed.
  const int binaryExponent = static_cast<int>(bits >> 23) - 127;
  const int guess = 6 - ((binaryExponent * 1233) >> 12);
  const Rounded r = roundToSevenDigits(mantissa, shift, guess < 0 ? 0 : guess > 10 ? 10 : guess);

  if (value < 0) *out++ = '-';
  const std::uint64_t unit = kPowersOfTen[r.decimals];
  std::uint64_t whole = r.digits / unit, fraction = r.digits % unit;
  char text[24];
  char* end = text + sizeof text;
  char* begin = end;
  int decimals = r.decimals;
  // Trailing zeros of the fraction are left out, and the point with them.
  while (decimals > 0 && fraction % 10 == 0) fraction /= 10, --decimals;
  if (decimals > 0) {
    for (int i = 0; i < decimals; ++i) *--begin = static_cast<char>('0' + fraction % 10), fraction /= 10;
    *--begin = '.';
  }
  do *--begin = static_cast<char>('0' + whole % 10), whole /= 10;
  while (whole != 0);
  std::memcpy(out, begin, static_cast<std::size_t>(end - begin));
  return out + (end - begin);
}

}  // namespace vemo
