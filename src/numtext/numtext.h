// Number text forms: how the converter writes numbers into the machine
// program and onto the console, and how it reads numbers from Vemo.cfg.
// Every form is a pure function and independent of the C locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vemo {

// Longest text any of the float forms can give ("-1.234567890123457e-308"
// and the like), with room to spare.
inline constexpr std::size_t kMaxNumberText = 32;

// General notation with at most `precision` significant digits, trailing
// zeros removed ("%.7g" / "%.16g" in the C locale). Writes at most
// kMaxNumberText bytes at `out` and returns the end.
char* formatGeneralTo(char* out, double value, int precision);

// Machine-program forms: a 32-bit value with 7 digits, a 64-bit one with 16.
char* formatSingleTo(char* out, float value);
char* formatDoubleTo(char* out, double value);
std::string formatSingle(float value);
std::string formatDouble(double value);

// Console forms. consoleSingle and consoleByte put a blank in the sign
// position of a value that is not negative.
std::string consoleSingle(float value);
std::string consoleByte(std::int8_t value);
std::string consoleUnsigned(std::uint32_t value);

// Reads the number at the start of a settings line; 0 when there is none.
double parseNumber(std::string_view text);
// How many bytes of `text` that number takes, blanks in front of it
// included; 0 when the text holds no number.
std::size_t numberLength(std::string_view text);

}  // namespace vemo
