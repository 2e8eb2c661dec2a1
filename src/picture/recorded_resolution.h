// The resolution a picture file records (PNG pHYs, BMP pixels per metre,
// TIFF tags, what the image library reports for the other formats).
#pragma once

namespace vemo {

// Pixels per metre along each axis.
struct RecordedResolution {
  double xPerMetre;
  double yPerMetre;

  // Dots per inch along each axis. A resolution stored in whole pixels per
  // metre is taken as the whole dpi it was written from, where it is one
  // (23622 a metre is 600 dpi, not 599.9988).
  double xDpi() const { return dpiOf(xPerMetre); }
  double yDpi() const { return dpiOf(yPerMetre); }

  // 72 or 96 dpi both ways: what many programs record when nothing was set.
  bool placeholder() const { return (near(xDpi(), 72) && near(yDpi(), 72)) || (near(xDpi(), 96) && near(yDpi(), 96)); }

  // Within 1 % of each other.
  static bool near(double value, double to) { return (value - to <= 0.01 * to) && (to - value <= 0.01 * to); }

 private:
  static double dpiOf(double perMetre) {
    const double dpi = perMetre * 0.0254;
    const double whole = static_cast<double>(static_cast<long long>(dpi + 0.5));
    // A whole number of pixels a metre is within 0.0127 dpi of what it was made from.
    return perMetre == static_cast<double>(static_cast<long long>(perMetre)) && dpi - whole <= 0.0127 &&
                   whole - dpi <= 0.0127
               ? whole
               : dpi;
  }
};

}  // namespace vemo
