#include "numtext/numtext.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstdlib>

namespace vemo {
namespace {

// The longest "%.Pg" text is P digits behind "-0.0000" or around
// "-d." and "e-308": 7 + P bytes, so 25 digits still fit kMaxNumberText.
constexpr int kMaxPrecision = static_cast<int>(kMaxNumberText) - 7;

// A larger exponent magnitude in a decimal number counts as this one.
constexpr int kMaxDecimalExponent = 19999;

bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexDigitValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// strtod_l with this locale reads "." as the separator whatever the process
// locale is.
locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return locale;
}

// A number read from the start of a text, and how many bytes of the text
// it took (0 when the text holds no number).
struct Reading {
  double value;
  std::size_t length;
};

// `text` is what follows "&".
Reading parseRadix(std::string_view text) {
  int base = 8;
  std::size_t length = 1;  // the "&"
  switch (text.front()) {
    case 'H':
    case 'h':
      base = 16;
      text.remove_prefix(1), ++length;
      break;
    case 'O':
    case 'o':
      base = 8;
      text.remove_prefix(1), ++length;
      break;
    case 'B':
    case 'b':
      base = 2;
      text.remove_prefix(1), ++length;
      break;
  }
  std::uint64_t value = 0;  // unsigned, so that overflow wraps
  std::size_t digits = 0;
  for (char c : text) {
    int digit = hexDigitValue(c);
    if (digit < 0 || digit >= base) break;
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    ++digits;
  }
  return {static_cast<double>(static_cast<std::int64_t>(value)), length + digits};
}

Reading parseDecimal(std::string_view text) {
  // Our own NUL-terminated copy: the view need not end in a NUL, and the
  // exponent is rewritten in it below.
  std::string s(text);
  std::replace(s.begin(), s.end(), 'D', 'E');
  std::replace(s.begin(), s.end(), 'd', 'e');
  const std::size_t n = s.size();
  auto at = [&](std::size_t i) { return i < n ? s[i] : '\0'; };

  std::size_t i = 0;
  while (isWhiteSpace(at(i))) ++i;
  const std::size_t signPos = i;
  const bool minus = at(i) == '-';
  if (minus || at(i) == '+') ++i;

  const char first = at(i);
  const bool hex = first == '0' && (at(i + 1) == 'x' || at(i + 1) == 'X') &&
                   (hexDigitValue(at(i + 2)) >= 0 || (at(i + 2) == '.' && hexDigitValue(at(i + 3)) >= 0));
  if (hex || first == 'i' || first == 'I' || first == 'n' || first == 'N') {
    // Hexadecimal, infinity and not-a-number: strtod_l reads these shapes
    // exactly as wanted, and stops at the NUL of the copy at the latest. A
    // part in parentheses behind nan sets the fraction bits as strtod_l does.
    const char* number = s.c_str() + signPos;
    char* end = nullptr;
    double value = strtod_l(number, &end, cLocale());
    if (end != number) return {value, static_cast<std::size_t>(end - s.c_str())};
  } else {
    std::size_t digits = 0;
    while (isDigit(at(i))) ++i, ++digits;
    if (at(i) == '.') {
      ++i;
      while (isDigit(at(i))) ++i, ++digits;
    }
    if (digits > 0) {
      // strtod_l gets the mantissa as written and the clamped exponent;
      // whatever followed the number is cut off.
      std::string exponent;
      std::size_t length = i;
      if (at(i) == 'e' || at(i) == 'E') {
        std::size_t e = i + 1;
        const bool negative = at(e) == '-';
        if (negative || at(e) == '+') ++e;
        const std::size_t digitsStart = e;
        int magnitude = 0;
        for (; isDigit(at(e)); ++e) magnitude = std::min(magnitude * 10 + (s[e] - '0'), kMaxDecimalExponent);
        if (e > digitsStart) {
          exponent = (negative ? "e-" : "e") + std::to_string(magnitude);
          length = e;
        }
      }
      s.resize(i);
      s += exponent;
      return {strtod_l(s.c_str() + signPos, nullptr, cLocale()), length};
    }
  }
  // No number: "-" followed by anything at all still gives a negative zero.
  return {minus && signPos + 1 < n ? -0.0 : 0.0, 0};
}

Reading readNumber(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {0.0, 0};
  text.remove_prefix(start);
  Reading reading{0.0, 0};
  if (text.size() >= 2 && text[0] == '&')
    reading = parseRadix(text.substr(1));
  else if (!(text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')))
    reading = parseDecimal(text);
  if (reading.length > 0) reading.length += start;
  return reading;
}

}  // namespace

char* formatGeneralTo(char* out, double value, int precision) {
  return std::to_chars(out, out + kMaxNumberText, value, std::chars_format::general, std::min(precision, kMaxPrecision))
      .ptr;
}

char* formatSingleTo(char* out, float value) { return formatGeneralTo(out, static_cast<double>(value), 7); }

char* formatDoubleTo(char* out, double value) { return formatGeneralTo(out, value, 16); }

std::string formatSingle(float value) {
  char text[kMaxNumberText];
  return std::string(text, formatSingleTo(text, value));
}

std::string formatDouble(double value) {
  char text[kMaxNumberText];
  return std::string(text, formatDoubleTo(text, value));
}

std::string consoleSingle(float value) {
  std::string text = formatSingle(value);
  return text.front() == '-' ? text : ' ' + text;
}

std::string consoleByte(std::int8_t value) {
  const int wide = value;  // -(-128) needs more than 8 bits
  std::string text(wide < 0 ? "-" : " ");
  return text.append(std::to_string(wide < 0 ? -wide : wide));
}

std::string consoleUnsigned(std::uint32_t value) { return std::to_string(value); }

double parseNumber(std::string_view text) { return readNumber(text).value; }

std::size_t numberLength(std::string_view text) { return readNumber(text).length; }

}  // namespace vemo
