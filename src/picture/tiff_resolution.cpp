/*
 * Walks a TIFF's first directory through the caller's read function and turns its two resolution
 * rationals into dots per metre. The byte-order mark is read first, since the later numbers are
 * assembled by it. A failed read of a tag or type ends with nothing, while a bad rational only
 * skips its entry.
 */
#include "picture/tiff_resolution.h"

namespace vemo {
namespace {

constexpr std::uint16_t kXResolution = 282, kYResolution = 283, kResolutionUnit = 296;
constexpr std::uint16_t kShort = 3, kRational = 5;
constexpr std::uint16_t kInch = 2, kCentimetre = 3;

class Reader {
 public:
  Reader(const ReadAt& readAt, bool bigEndian) : readAt_(readAt), big_(bigEndian) {}
  // Bytes are added lowest first: big-endian 01 2C takes b[1], then b[0] shifted by 8, giving 300;
  // at most 4 fit.
  std::optional<std::uint32_t> number(std::uint64_t at, int bytes) const {
    std::uint8_t b[4];
    if (!readAt_(at, b, static_cast<std::size_t>(bytes))) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<std::uint32_t>(b[big_ ? bytes - 1 - i : i]) << (8 * i);
    return value;
  }

 private:
  const ReadAt& readAt_;
  bool big_;
};

}  // namespace

std::optional<RecordedResolution> tiffResolution(const ReadAt& readAt) {
  std::uint8_t order[2];
  if (!readAt(0, order, 2) || order[0] != order[1] || (order[0] != 'I' && order[0] != 'M')) return std::nullopt;
  const Reader r(readAt, order[0] == 'M');
  const std::optional<std::uint32_t> magic = r.number(2, 2), directory = r.number(4, 4);
  if (magic != 42u || !directory) return std::nullopt;
  const std::optional<std::uint32_t> entries = r.number(*directory, 2);
  if (!entries) return std::nullopt;
  std::optional<double> x, y;
  std::uint32_t unit = kInch;  // the format's default
  for (std::uint32_t i = 0; i < *entries; ++i) {
    const std::uint64_t entry = *directory + 2 + 12ull * i;
    const std::optional<std::uint32_t> tag = r.number(entry, 2), type = r.number(entry + 2, 2);
    if (!tag || !type) return std::nullopt;
    if (*tag == kResolutionUnit && *type == kShort) {
      // A short lies in the first two value bytes in either order; an unreadable one becomes 0,
      // which the last check rejects.
      unit = r.number(entry + 8, 2).value_or(0);
    } else if ((*tag == kXResolution || *tag == kYResolution) && *type == kRational) {
      const std::optional<std::uint32_t> at = r.number(entry + 8, 4);
      const std::optional<std::uint32_t> numerator = at ? r.number(*at, 4) : std::nullopt;
      const std::optional<std::uint32_t> denominator = at ? r.number(*at + 4, 4) : std::nullopt;
      if (!numerator || !denominator || *denominator == 0) continue;
      (*tag == kXResolution ? x : y) = static_cast<double>(*numerator) / *denominator;
    }
  }
  if (!x || !y || *x <= 0 || *y <= 0 || (unit != kInch && unit != kCentimetre)) return std::nullopt;
  // 300 an inch becomes about 11811 a metre, 118 a centimetre 11800.
  const double perMetre = unit == kInch ? 1 / 0.0254 : 100;
  return RecordedResolution{*x * perMetre, *y * perMetre};
}

}  // namespace vemo
