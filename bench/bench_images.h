// The pictures the benchmark converts: its own, generated once and kept in
// a scratch folder, and the real boards of a shared folder where present.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vemo::bench {

struct BenchImage {
  std::string name;  // as the table shows it
  std::string path;
  float dpi = 1200;  // for the settings file
  std::uint32_t width = 0, height = 0;
  unsigned bitsPerPixel = 0;
  bool colour = false;
  bool stripes = false;       // the worst case: most runs per row
  std::string growthSeries;   // board-like pictures of several sizes
};

// What the benchmark generates: the board-like panel as 8-bit grey at each
// of `boardSizes` (square, pixels) and as one bit at the largest, the
// stripes, all lit and all dark.
struct GeneratedSet {
  std::vector<std::uint32_t> boardSizes{3500, 7000, 14000};
  std::uint32_t stripesSize = 8000;
  std::uint32_t flatSize = 14000;
};

// Makes the pictures that the scratch folder does not hold yet (each in a
// child process, so that the benchmark itself stays small) and describes
// them all.
std::vector<BenchImage> generatedImages(const std::string& scratchFolder, const GeneratedSet& set);

// The PNG files of `folder`, by name; none when the folder is missing. The
// resolution is the one the file records, else 1200 dpi.
std::vector<BenchImage> sharedImages(const std::string& folder);

}  // namespace vemo::bench
