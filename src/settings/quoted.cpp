/*
 * Turns arbitrary bytes into one line of printable ASCII, fit to stand inside a message.
 */
#include "settings/quoted.h"

#include <cstdio>

namespace vemo {

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text.substr(0, kLongestQuote)) {
    // Unsigned: as a signed char, 0xE9 would reach snprintf as FFFFFFE9 and be cut to \xFF.
    auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte >= 0x7f) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    } else {
      out += c;
    }
  }
  out += "\"";
  if (text.size() > kLongestQuote) out += "... (" + std::to_string(text.size()) + " bytes)";
  return out;
}

}  // namespace vemo
