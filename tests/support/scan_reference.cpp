#include "support/scan_reference.h"

#include <cmath>
#include <cstdint>

#include "numtext/numtext.h"

namespace vemo::testing {
namespace {

long double snap(long double v) { return std::floor(v * 1000) / 1000; }

}  // namespace

std::string referenceProgram(const BinaryRaster& raster, const Settings& s) {
  const float pitch = static_cast<float>(static_cast<long double>(25.4) / s.dpi);
  const std::int32_t W = static_cast<std::int32_t>(raster.width());
  const std::int32_t H = static_cast<std::int32_t>(raster.height());
  const std::int8_t yc = s.yCompensationLines;
  const long double over = s.overscanMm;
  const long double comp = s.xCompensationMm;

  std::string out = "G90\n";
  out += "G0 X0 Y";
  out += yc == 2 ? formatDouble(static_cast<double>(std::floor(1000 * static_cast<long double>(pitch)) / 1000)) : "0";
  out += " " + s.speedCommand + "\n" + s.laserModeCommand + "\nM8\n";

  std::int32_t first = H - 1, last = 0;
  if (yc == 1) last = 1;
  if (yc == 2) first = H - 2, last = 1;

  std::int8_t here = 0, above = 0, below = 0;
  float runStart = 0, runEnd = 0;
  for (std::int32_t y = first; y >= last; --y) {
    bool laserOn = false;
    out += "G1 ";
    auto query = [&raster](std::int32_t x, std::int32_t row, std::int8_t& into) {
      std::uint8_t value;
      if (raster.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(row), value))
        into = static_cast<std::int8_t>(value);
    };
    for (std::int32_t x = 0; x < W; ++x) {
      query(x, y, here);
      if (yc > 0) query(x, y - 1, above);
      if (yc == 2) query(x, y + 1, below);
      if (!laserOn && here == 1) {
        bool start = yc == 0 || (yc == 1 && above == 1) || (yc == 2 && above == 1 && below == 1);
        if (start) {
          laserOn = true;
          runStart = static_cast<float>(snap((x * static_cast<long double>(pitch) + over) + comp / 2));
        }
      }
      if (laserOn) {
        bool end = (yc == 0 && here == 0) || (yc == 1 && (here == 0 || above == 0)) ||
                   (yc == 2 && (here == 0 || above == 0 || below == 0));
        if (end) {
          laserOn = false;
          runEnd = static_cast<float>(snap(((x - 1) * static_cast<long double>(pitch) + over) - comp / 2));
          if (static_cast<long double>(runEnd) > static_cast<long double>(runStart) + static_cast<long double>(pitch) / 2) {
            out += "X" + formatSingle(runStart) + " S0\n";
            out += "X" + formatSingle(runEnd) + " " + s.powerCommand + "\n";
          }
        }
      }
    }
    if (laserOn) {
      runEnd = static_cast<float>(snap((W - 1) * static_cast<long double>(pitch) + over));
      out += "X" + formatSingle(runStart) + " S0\n";
      out += "X" + formatSingle(runEnd) + " " + s.powerCommand + "\n";
    }
    out += "X" + formatDouble(static_cast<double>(snap(2 * over + W * static_cast<long double>(pitch)))) + " S0\n";
    out += "G0 X0 Y" + formatSingle(static_cast<float>(snap(static_cast<long double>(H - y) * pitch))) + "\n";
  }
  out += "M5\nM9\nM2\n";
  return out;
}

}  // namespace vemo::testing
