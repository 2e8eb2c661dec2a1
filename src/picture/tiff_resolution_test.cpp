/*
 * Builds small TIFF files in memory and checks the resolution read back from them, or that nothing
 * comes back. tiff() lays out header, directory and rationals in either byte order; resolutionOf()
 * serves the string as a bounds-checked reader; the table of cases joins them.
 */
#include "picture/tiff_resolution.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vemo {
namespace {

// A TIFF header and a first directory of the entries given (tag, type,
// count, value), in either byte order; rationals are written after the
// directory and their entries point at them.
struct Entry {
  std::uint16_t tag, type;
  std::uint32_t value;     // a short's value
  std::uint32_t over = 0;  // a rational's numerator and denominator
  std::uint32_t under = 1;
};

std::string tiff(bool bigEndian, const std::vector<Entry>& entries) {
  std::string t = bigEndian ? "MM" : "II";
  // Appends the low `bytes` bytes of v in the file's order: 42 in 2 bytes becomes 00 2A for MM and
  // 2A 00 for II.
  auto put = [&t, bigEndian](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) t += static_cast<char>(v >> (8 * (bigEndian ? bytes - 1 - i : i)));
  };
  put(42, 2);
  put(8, 4);
  put(static_cast<std::uint32_t>(entries.size()), 2);
  // Where the first rational will lie: 8 header bytes, 2 for the count, 12 an entry and 4 for the
  // next-directory offset, so 38 with two entries. The last loop must write the rationals in entry
  // order for these offsets to hold.
  std::uint32_t rationals = 8 + 2 + 12 * static_cast<std::uint32_t>(entries.size()) + 4;
  for (const Entry& e : entries) {
    put(e.tag, 2), put(e.type, 2), put(1, 4);
    if (e.type == 5) {
      put(rationals, 4);
      rationals += 8;
    } else {
      put(e.value, 2), put(0, 2);
    }
  }
  put(0, 4);
  for (const Entry& e : entries)
    if (e.type == 5) put(e.over, 4), put(e.under, 4);
  return t;
}

std::optional<RecordedResolution> resolutionOf(const std::string& file) {
  return tiffResolution([&file](std::uint64_t at, std::uint8_t* bytes, std::size_t size) {
    // Subtracting keeps a huge offset from overflowing a sum; a read past the end fails whole.
    if (at > file.size() || size > file.size() - at) return false;
    std::memcpy(bytes, file.data() + at, size);
    return true;
  });
}

TEST(TiffResolution, ReadsTheTagsOfTheFirstDirectory) {
  // 1200 over 2 equals 600 over 1, so the expected Y shows that the denominator is applied.
  const Entry x600{282, 5, 0, 600, 1}, y600{283, 5, 0, 1200, 2};
  const struct {
    const char* name;
    std::string file;
    std::optional<double> xPerMetre, yPerMetre;
  } cases[] = {
      {"inches, the default unit", tiff(false, {x600, y600}), 600 / 0.0254, 600 / 0.0254},
      {"inches, big-endian", tiff(true, {{296, 3, 2}, x600, {283, 5, 0, 300, 1}}), 600 / 0.0254, 300 / 0.0254},
      {"centimetres", tiff(false, {{296, 3, 3}, {282, 5, 0, 118, 1}, {283, 5, 0, 118, 1}}), 11800, 11800},
      {"no unit: an aspect ratio only", tiff(false, {{296, 3, 1}, x600, y600}), std::nullopt, std::nullopt},
      {"no tags", tiff(false, {{256, 3, 2}}), std::nullopt, std::nullopt},
      {"X only", tiff(false, {x600}), std::nullopt, std::nullopt},
      {"a zero denominator", tiff(false, {{282, 5, 0, 600, 0}, y600}), std::nullopt, std::nullopt},
      {"cut in the directory", tiff(false, {x600, y600}).substr(0, 20), std::nullopt, std::nullopt},
      {"not a TIFF", "GIF89a", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<RecordedResolution> r = resolutionOf(c.file);
    ASSERT_EQ(r.has_value(), c.xPerMetre.has_value()) << c.name;
    if (!r) continue;
    EXPECT_DOUBLE_EQ(r->xPerMetre, *c.xPerMetre) << c.name;
    EXPECT_DOUBLE_EQ(r->yPerMetre, *c.yPerMetre) << c.name;
  }
}

}  // namespace
}  // namespace vemo
