// parseNumber on any text. The text is handed over as a heap copy of
// exactly its size, so that AddressSanitizer stops at the first byte read
// past its end. Checked as well: blanks in front change nothing, and a plain
// decimal number (with E or D for the exponent) reads as the C library
// reads it, correctly rounded.
#include <locale.h>

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "numtext/numtext.h"

namespace {

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

double parseCopy(std::string_view text) {
  std::unique_ptr<char[]> copy(new char[text.size()]);
  if (!text.empty()) std::memcpy(copy.get(), text.data(), text.size());
  return vemo::parseNumber(std::string_view(copy.get(), text.size()));
}

// Digits, an optional fraction, an optional exponent of at most four digits.
bool plainDecimal(std::string_view t) {
  std::size_t i = 0, digits = 0;
  auto isDigit = [&](std::size_t at) { return at < t.size() && t[at] >= '0' && t[at] <= '9'; };
  while (isDigit(i)) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (isDigit(i)) ++i, ++digits;
  }
  if (digits == 0 || digits > 60) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t start = i;
    while (isDigit(i)) ++i;
    if (i == start || i - start > 4) return false;
  }
  return i == t.size();
}

[[noreturn]] void fail(const char* what, std::string_view text, double got, double expected) {
  std::fprintf(stderr, "%s: \"%.*s\" gave %.17g, expected %.17g\n", what, static_cast<int>(text.size()), text.data(),
               got, expected);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const double value = parseCopy(text);

  const double blankLed = parseCopy(" " + std::string(text));
  if (!sameBits(value, blankLed)) fail("a blank in front changed the value", text, blankLed, value);

  if (plainDecimal(text)) {
    std::string c(text);
    for (char& ch : c)
      if (ch == 'd' || ch == 'D') ch = 'e';
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    const double expected = strtod_l(c.c_str(), nullptr, cLocale);
    if (!sameBits(value, expected)) fail("a plain decimal read differently", text, value, expected);
  }
  return 0;
}
