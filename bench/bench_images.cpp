#include "bench_images.h"

#include <FreeImage.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <cmath>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

#include "board_art.h"
#include "canvas.h"

namespace vemo::bench {
namespace {

namespace fs = std::filesystem;

// Bump when a picture's drawing changes, so that cached files are redrawn.
constexpr int kDrawingVersion = 2;

constexpr unsigned kDotsPerMetre = 47244;  // 1200 dpi

enum class Content { kBoardGrey, kBoardOneBit, kStripes, kLit, kDark };

struct Recipe {
  std::string name;
  Content content;
  std::uint32_t size;
};

struct Bitmap {
  FIBITMAP* handle;
  explicit Bitmap(FIBITMAP* h) : handle(h) {
    if (!handle) throw std::runtime_error("the image library could not allocate a picture");
  }
  ~Bitmap() { FreeImage_Unload(handle); }
};

FIBITMAP* boardGrey(std::uint32_t size) {
  Canvas canvas(size, size);
  drawBoardPanel(canvas, 1200, 20261222 + size);  // the seed depends on the size: each panel differs
  FIBITMAP* grey = FreeImage_Allocate(static_cast<int>(size), static_cast<int>(size), 8);
  if (!grey) return nullptr;
  RGBQUAD* palette = FreeImage_GetPalette(grey);
  for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  // The library keeps the bottom row first.
  for (std::uint32_t y = 0; y < size; ++y) std::memcpy(FreeImage_GetScanLine(grey, static_cast<int>(size - 1 - y)), canvas.row(y), size);
  return grey;
}

// A one-bit picture whose every byte is `pattern` (most significant bit
// leftmost): 0xCC gives stripes two pixels wide, 0xFF all lit, 0 all dark.
FIBITMAP* oneBitPattern(std::uint32_t size, BYTE pattern) {
  FIBITMAP* bits = FreeImage_Allocate(static_cast<int>(size), static_cast<int>(size), 1);
  if (!bits) return nullptr;
  RGBQUAD* palette = FreeImage_GetPalette(bits);
  palette[0] = RGBQUAD{0, 0, 0, 0};
  palette[1] = RGBQUAD{255, 255, 255, 0};
  for (std::uint32_t y = 0; y < size; ++y) std::memset(FreeImage_GetScanLine(bits, static_cast<int>(y)), pattern, FreeImage_GetPitch(bits));
  return bits;
}

void make(const Recipe& recipe, const std::string& path) {
  FIBITMAP* picture = nullptr;
  switch (recipe.content) {
    case Content::kBoardGrey:
      picture = boardGrey(recipe.size);
      break;
    case Content::kBoardOneBit: {
      Bitmap grey(boardGrey(recipe.size));
      picture = FreeImage_Threshold(grey.handle, 127);
      break;
    }
    case Content::kStripes:
      picture = oneBitPattern(recipe.size, 0xCC);
      break;
    case Content::kLit:
      picture = oneBitPattern(recipe.size, 0xFF);
      break;
    case Content::kDark:
      picture = oneBitPattern(recipe.size, 0x00);
      break;
  }
  Bitmap bitmap(picture);
  FreeImage_SetDotsPerMeterX(bitmap.handle, kDotsPerMetre);
  FreeImage_SetDotsPerMeterY(bitmap.handle, kDotsPerMetre);
  const std::string partial = path + ".partial";
  if (!FreeImage_Save(FIF_PNG, bitmap.handle, partial.c_str(), PNG_DEFAULT))
    throw std::runtime_error("cannot write " + partial);
  fs::rename(partial, path);
}

// Draws in a child process: the benchmark's own memory stays small, and
// with it the starting point of every child it measures later.
void makeInChild(const Recipe& recipe, const std::string& path) {
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    try {
      make(recipe, path);
      _exit(0);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      _exit(1);
    }
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("could not make " + path);
}

// Size and depth from the file's header.
void describe(BenchImage& image) {
  FREE_IMAGE_FORMAT format = FreeImage_GetFileType(image.path.c_str(), 0);
  if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(image.path.c_str());
  FIBITMAP* header = FreeImage_Load(format, image.path.c_str(), FIF_LOAD_NOPIXELS);
  if (!header) throw std::runtime_error("cannot read " + image.path);
  image.width = FreeImage_GetWidth(header);
  image.height = FreeImage_GetHeight(header);
  image.bitsPerPixel = FreeImage_GetBPP(header);
  if (const unsigned perMetre = FreeImage_GetDotsPerMeterX(header)) image.dpi = std::round(perMetre * 0.0254f);
  const FREE_IMAGE_COLOR_TYPE type = FreeImage_GetColorType(header);
  image.colour = type == FIC_RGB || type == FIC_RGBALPHA || type == FIC_CMYK ||
                 (type == FIC_PALETTE && image.bitsPerPixel > 1);
  FreeImage_Unload(header);
}

}  // namespace

std::vector<BenchImage> generatedImages(const std::string& scratchFolder, const GeneratedSet& set) {
  const fs::path folder = fs::path(scratchFolder) / "images";
  fs::create_directories(folder);
  std::vector<Recipe> recipes;
  const std::uint32_t largest = *std::max_element(set.boardSizes.begin(), set.boardSizes.end());
  recipes.push_back({"board grey", Content::kBoardGrey, largest});
  recipes.push_back({"board 1-bit", Content::kBoardOneBit, largest});
  recipes.push_back({"stripes 1-bit", Content::kStripes, set.stripesSize});
  recipes.push_back({"all lit 1-bit", Content::kLit, set.flatSize});
  recipes.push_back({"all dark 1-bit", Content::kDark, set.flatSize});
  for (std::uint32_t size : set.boardSizes)
    if (size != largest) recipes.push_back({"board grey", Content::kBoardGrey, size});

  static const char* const kFileStem[] = {"board_grey", "board_1bit", "stripes_1bit", "lit_1bit", "dark_1bit"};
  std::vector<BenchImage> images;
  for (const Recipe& recipe : recipes) {
    const std::string size = std::to_string(recipe.size);
    const fs::path path =
        folder / (std::string(kFileStem[static_cast<int>(recipe.content)]) + "_" + size + "x" + size + "_v" +
                  std::to_string(kDrawingVersion) + ".png");
    if (!fs::exists(path)) {
      std::printf("generating %s\n", path.filename().c_str());
      makeInChild(recipe, path.string());
    }
    BenchImage image;
    image.name = recipe.name + " " + size;
    image.path = path.string();
    image.stripes = recipe.content == Content::kStripes;
    if (recipe.content == Content::kBoardGrey) image.growthSeries = "board grey";
    describe(image);
    images.push_back(image);
  }
  return images;
}

std::vector<BenchImage> sharedImages(const std::string& folder) {
  std::vector<BenchImage> images;
  std::error_code missing;
  for (const auto& entry : fs::directory_iterator(folder, missing)) {
    if (entry.path().extension() != ".png") continue;
    BenchImage image;
    image.name = entry.path().stem().string();
    image.path = fs::absolute(entry.path()).string();
    describe(image);
    images.push_back(image);
  }
  std::sort(images.begin(), images.end(), [](const BenchImage& a, const BenchImage& b) { return a.name < b.name; });
  return images;
}

}  // namespace vemo::bench
