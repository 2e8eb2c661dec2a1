/*
 * Rasterises round-ended segments and axis-aligned rectangles into the grey buffer. Each shape
 * first narrows itself to the rows of the band and the columns it may touch, then works out a
 * coverage from 0 to 1 per pixel. apply merges that coverage into the stored grey and relies on
 * the shape having clipped x and y beforehand.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>

namespace vemo::bench {
namespace {

// The default, with its infinities reversed, is the empty span: cover then takes over the other
// span unchanged, and clip leaves it empty.
struct Span {
  double low = INFINITY;
  double high = -INFINITY;
  void cover(Span other) {
    low = std::min(low, other.low);
    high = std::max(high, other.high);
  }
  void clip(double from, double to) {
    low = std::max(low, from);
    high = std::min(high, to);
  }
  bool empty() const { return !(low <= high); }
};

// The x for which c0 + slope * x lies within [from, to].
Span solve(double c0, double slope, double from, double to) {
  if (slope == 0) return c0 >= from && c0 <= to ? Span{-INFINITY, INFINITY} : Span{};
  double a = (from - c0) / slope, b = (to - c0) / slope;
  // A negative slope swaps the ends: c0 = 0, slope = -2 and [-2, 4] give a = 1, b = -2, hence the
  // span [-2, 1].
  return {std::min(a, b), std::max(a, b)};
}

// The part of the row at height py within `reach` of the point (cx, cy).
Span disc(double cx, double cy, double reach, double py) {
  double dy = py - cy;
  if (std::abs(dy) > reach) return {};
  double half = std::sqrt(reach * reach - dy * dy);
  return {cx - half, cx + half};
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

void Canvas::apply(std::uint32_t x, std::uint32_t y, double coverage, Mode mode) {
  if (coverage <= 0) return;
  std::uint8_t& pixel = grey_[std::size_t{y - top_} * width_ + x];
  auto level = static_cast<std::uint8_t>(std::lround(255 * coverage));
  // Levels are compared, not added, so overlapping shapes do not sum up. Coverage 0.5 gives level
  // 128: paint leaves the pixel at 128 or more, carve at 127 or less.
  pixel = mode == Mode::kPaint ? std::max(pixel, level) : std::min<std::uint8_t>(pixel, 255 - level);
}

void Canvas::capsule(double ax, double ay, double bx, double by, double radius, Mode mode) {
  const double length = std::hypot(bx - ax, by - ay);
  const double ux = length > 0 ? (bx - ax) / length : 1, uy = length > 0 ? (by - ay) / length : 0;
  const double reach = radius + 0.5;  // a pixel is touched up to half a pixel beyond the edge
  // Only the band's rows; all arithmetic in the picture's coordinates.
  const double top = std::max<double>(top_, std::floor(std::min(ay, by) - reach));
  const double bottom = std::min<double>(double(top_) + height_, std::ceil(std::max(ay, by) + reach));
  for (double y = top; y < bottom; ++y) {
    const double py = y + 0.5;
    // The band along the segment (across and along it), then both ends.
    Span span = solve(-(py - ay) * ux - ax * uy, uy, -reach, reach);
    Span along = solve((py - ay) * uy - ax * ux, ux, 0, length);
    span.clip(along.low, along.high);
    // For a zero-length segment the discs alone give the shape.
    span.cover(disc(ax, ay, reach, py));
    span.cover(disc(bx, by, reach, py));
    if (span.empty()) continue;
    // The cast below then yields width_ - 1 at most.
    span.clip(0, width_ - 1e-9);
    if (span.empty()) continue;
    for (auto x = static_cast<std::uint32_t>(span.low); x <= static_cast<std::uint32_t>(span.high); ++x) {
      const double px = x + 0.5;
      const double t = std::clamp((px - ax) * ux + (py - ay) * uy, 0.0, length);
      const double distance = std::hypot(px - (ax + t * ux), py - (ay + t * uy));
      // With radius 2, a centre up to 1.5 away gets 1, one at 2 gets 0.5, and from 2.5 on 0.
      apply(x, static_cast<std::uint32_t>(y), clamp01(radius - distance + 0.5), mode);
    }
  }
}

void Canvas::rectangle(double x0, double y0, double x1, double y1, Mode mode) {
  // Clamping comes before the cast, as a negative double has no defined unsigned value.
  const auto left = static_cast<std::uint32_t>(std::clamp(std::floor(x0), 0.0, double(width_)));
  const auto right = static_cast<std::uint32_t>(std::clamp(std::ceil(x1), 0.0, double(width_)));
  const auto top = static_cast<std::uint32_t>(std::clamp(std::floor(y0), double(top_), double(top_) + height_));
  const auto bottom = static_cast<std::uint32_t>(std::clamp(std::ceil(y1), double(top_), double(top_) + height_));
  for (std::uint32_t y = top; y < bottom; ++y) {
    const double cy = clamp01(std::min(y + 1 - y0, y1 - y));
    for (std::uint32_t x = left; x < right; ++x) apply(x, y, cy * clamp01(std::min(x + 1 - x0, x1 - x)), mode);
  }
}

}  // namespace vemo::bench
