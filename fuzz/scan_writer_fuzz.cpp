// The scan writer against the rules read pixel by pixel: for any raster,
// any settings a run accepts and any options, writeMachineProgram must give
// the very bytes of the per-pixel reference program.
//
// The input is taken as: a byte of Y compensation; a byte choosing how the
// three numbers are read (as raw 32-bit floats, or as everyday values of
// a few digits); the numbers; width and height; a byte of option flags and
// the skip and offset bytes it asks for; the three command texts; the
// pixels, one bit each, repeated when the input runs out.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gcode/scan_geometry.h"
#include "gcode/scan_writer.h"
#include "gcode/settings_check.h"
#include "raster/board_turn.h"
#include "support/program_writing.h"
#include "support/rasters.h"
#include "support/scan_reference.h"
#include "support/string_program.h"

namespace {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint32_t word(int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | byte();
    return value;
  }
  float rawFloat() {
    std::uint32_t bits = word(4);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  std::string text() {
    std::string out;
    for (int n = byte() % 8; n > 0; --n) out += static_cast<char>(' ' + byte() % 95);
    return out;
  }
  // The bits left, as a repeating pattern.
  bool bit(std::size_t index) const {
    std::size_t left = size_ - at_;
    if (left == 0) return false;
    std::size_t bitIndex = index % (left * 8);
    return (data_[at_ + bitIndex / 8] >> (bitIndex % 8)) & 1;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  vemo::Settings s;
  s.yCompensationLines = static_cast<std::int8_t>(in.byte());
  if (in.byte() % 2) {
    s.dpi = in.rawFloat();
    s.overscanMm = in.rawFloat();
    s.xCompensationMm = in.rawFloat();
  } else {
    s.dpi = static_cast<float>(1 + in.word(2)) / 8;
    s.overscanMm = static_cast<float>(in.word(2)) / 100;
    s.xCompensationMm = static_cast<float>(static_cast<std::int16_t>(in.word(2))) / 1000;
  }
  // Settings the run refuses never reach the writer.
  if (vemo::findUnusableSetting(s)) return 0;
  const std::size_t width = in.word(2) % 200, height = in.byte() % 24;
  if (vemo::findUnusableGeometry(s, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height))) return 0;
  // The options, as VemoOptions.cfg can give them.
  vemo::Options o;
  const std::uint8_t flags = in.byte();
  o.sweep = flags & 1 ? vemo::Sweep::kTrimmed : vemo::Sweep::kFull;
  o.direction = flags & 2 ? vemo::Direction::kBoth : vemo::Direction::kOneWay;
  o.mirror = static_cast<vemo::Mirror>((flags >> 2) % 4 % 3);
  o.negative = flags & 16;
  o.passes = flags & 32 ? 2 : 1;
  if (flags & 64) o.skipBlankMm = static_cast<float>(in.byte()) / 10;
  if (flags & 128) o.reverseOffsetMm = static_cast<float>(static_cast<std::int8_t>(in.byte())) / 100;
  s.laserModeCommand = in.text();
  s.powerCommand = in.text();
  s.speedCommand = in.text();

  std::vector<std::string> rows(height, std::string(width, '0'));
  for (std::size_t y = 0; y < height; ++y)
    for (std::size_t x = 0; x < width; ++x)
      if (in.bit(y * width + x)) rows[y][x] = '1';
  // The library makes no picture without pixels; the run then has a raster
  // of 0 x 0.
  vemo::BinaryRaster raster = width && height ? vemo::testing::rasterOf(rows) : vemo::BinaryRaster();

  const std::string expected = vemo::testing::referenceProgram(raster, s, o);
  vemo::prepareRaster(raster, o);
  vemo::testing::StringProgram program;
  vemo::testing::writeMachineProgram(raster, s, o, program);
  const std::string& written = program.text();
  if (written != expected) {
    std::size_t at = 0;
    while (at < written.size() && at < expected.size() && written[at] == expected[at]) ++at;
    std::size_t from = at < 80 ? 0 : at - 80;
    std::fprintf(stderr,
                 "programs differ at byte %zu (%zu x %zu, dpi %.9g, overscan %.9g, compensation %.9g, Y %d, "
                 "option flags %d)\n",
                 at, width, height, s.dpi, s.overscanMm, s.xCompensationMm, s.yCompensationLines, flags);
    std::fprintf(stderr, "written:   ...%s\nreference: ...%s\n", written.substr(from, 160).c_str(),
                 expected.substr(from, 160).c_str());
    std::abort();
  }
  return 0;
}
