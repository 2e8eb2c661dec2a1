/*
 * Matches each comment against two fixed shapes and keeps the name and numbers found in them; a
 * comment that fits neither changes nothing, and a later match replaces an earlier one.
 */
#include "inspect/header_facts.h"

#include <charconv>
#include <string_view>

namespace vemo::inspect {
namespace {

template <typename T>
std::optional<T> numberAt(std::string_view text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text left over after the number, as in 12a, makes the whole text count as no number.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "picture NAME, W x H pixels": the name may hold commas itself.
void readPicture(std::string_view text, HeaderFacts& facts) {
  constexpr std::string_view kPixels = " pixels";
  if (!text.starts_with("picture ") || !text.ends_with(kPixels)) return;
  text.remove_suffix(kPixels.size());
  // Searched from the end, so in "picture top, layer.png, 709 x 472 pixels" the comma before 709
  // is found and the name keeps its own.
  const std::size_t comma = text.rfind(", ");
  const std::size_t by = text.rfind(" x ");
  if (comma == std::string_view::npos || by == std::string_view::npos || by < comma) return;
  facts.picture = std::string(text.substr(8, comma - 8));
  facts.width = numberAt<std::uint32_t>(text.substr(comma + 2, by - comma - 2));
  facts.height = numberAt<std::uint32_t>(text.substr(by + 3));
}

// "N dpi: a pixel is P mm".
void readResolution(std::string_view text, HeaderFacts& facts) {
  const std::size_t end = text.find(" dpi: a pixel is ");
  if (end != std::string_view::npos) facts.dpi = numberAt<double>(text.substr(0, end));
}

}  // namespace

HeaderFacts readHeaderFacts(const std::vector<std::string>& comments) {
  HeaderFacts facts;
  for (const std::string& comment : comments) {
    readPicture(comment, facts);
    readResolution(comment, facts);
  }
  return facts;
}

}  // namespace vemo::inspect
