// The pictures the benchmark converts: its own, generated once and kept in
// a scratch folder, and the real boards of a shared folder where present.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vemo::bench {

struct BenchImage {
  std::string name;  // as the table shows it
  std::string path;
  float dpi = 1200;  // for the settings file
  std::uint32_t width = 0, height = 0;
  unsigned bitsPerPixel = 0;
  bool colour = false;
  bool png = false;      // read by the converter's own PNG reader
  bool bmp = false;      // read by the converter's own BMP reader
  bool stripes = false;  // the worst case: most runs per row
  bool growth = false;   // one of the panels of the growth table
};

// What the benchmark generates: the board-like panel as 8-bit grey at each
// of `boardSizes` (square, pixels) and as one bit and as 24-bit colour at
// the largest, those three also as BMP, the stripes, all lit and all dark;
// and the panels of the growth table, as one bit and as 8-bit grey at each
// of `growthSizes`.
struct GeneratedSet {
  std::vector<std::uint32_t> boardSizes{3500, 7000, 14000};
  std::uint32_t stripesSize = 8000;
  std::uint32_t flatSize = 14000;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> growthSizes{
      {5000, 3750}, {10000, 7500}, {20000, 15000}, {40000, 30000}};
};

// Makes the pictures that the scratch folder does not hold yet (in child
// processes, so that the benchmark itself stays small) and describes them
// all.
std::vector<BenchImage> generatedImages(const std::string& scratchFolder, const GeneratedSet& set);

// The PNG files of `folder`, by name; none when the folder is missing. The
// resolution is the one the file records, else 1200 dpi.
std::vector<BenchImage> sharedImages(const std::string& folder);

// The one-bit raster's bytes for a picture: rows of whole 32-bit words.
inline std::uint64_t rasterBytes(const BenchImage& image) {
  return (std::uint64_t{image.width} + 31) / 32 * 4 * image.height;
}

}  // namespace vemo::bench
