#include "bench_images.h"

#include <FreeImage.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "board_art.h"
#include "canvas.h"
#include "png_writer.h"

namespace vemo::bench {
namespace {

namespace fs = std::filesystem;

// Bump when a picture's drawing changes, so that cached files are redrawn.
constexpr int kDrawingVersion = 3;

constexpr unsigned kDotsPerMetre = 47244;  // 1200 dpi

enum class Content { kBoardGrey, kBoardOneBit, kBoardColour, kStripes, kLit, kDark };

const char* fileStem(Content content) {
  switch (content) {
    case Content::kBoardGrey:
      return "board_grey";
    case Content::kBoardOneBit:
      return "board_1bit";
    case Content::kBoardColour:
      return "board_rgb";
    case Content::kStripes:
      return "stripes_1bit";
    case Content::kLit:
      return "lit_1bit";
    case Content::kDark:
      return "dark_1bit";
  }
  return "";
}

PngWriter::Layout layoutOf(Content content) {
  if (content == Content::kBoardGrey) return PngWriter::kGrey;
  if (content == Content::kBoardColour) return PngWriter::kRgb;
  return PngWriter::kOneBit;
}

// One picture file of a drawing.
struct Output {
  Content content;
  std::string path;
};

// A picture drawn once and written in the forms its outputs ask for.
struct Drawing {
  std::uint32_t width, height;
  std::vector<Output> outputs;
};

// The board's colours in the 24-bit picture: the copper is a yellow green
// that is lit by its luminance, though the mean of its channels is below
// the threshold; the ground is a blue that is dark by its luminance, though
// the mean of its channels and its blue are above it. Edges blend the two,
// so that the lit edge pixels are not those of the grey picture either.
constexpr std::uint8_t kCopper[3] = {150, 200, 20};
constexpr std::uint8_t kGround[3] = {60, 40, 250};

// A row of the drawing in an output's form.
void convertRow(const std::uint8_t* grey, std::uint32_t width, PngWriter::Layout layout, std::uint8_t* out) {
  switch (layout) {
    case PngWriter::kGrey:
      std::memcpy(out, grey, width);
      return;
    case PngWriter::kOneBit:
      // As the image library's threshold at 127 makes it.
      std::memset(out, 0, (width + 7) / 8);
      for (std::uint32_t x = 0; x < width; ++x)
        if (grey[x] >= 127) out[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
      return;
    case PngWriter::kRgb:
      for (std::uint32_t x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c)
          out[3 * x + c] = static_cast<std::uint8_t>((kGround[c] * (255 - grey[x]) + kCopper[c] * grey[x] + 127) / 255);
      return;
  }
}

std::size_t rowBytes(std::uint32_t width, PngWriter::Layout layout) {
  return layout == PngWriter::kOneBit ? (width + 7) / 8 : layout == PngWriter::kGrey ? width : 3 * std::size_t{width};
}

// The board-like panel, drawn in bands on all cores and written row by row
// to each output (the outputs' compressions side by side): the memory taken
// is that of the bands in hand, whatever the size of the picture.
void drawBoards(const Drawing& drawing) {
  const std::uint32_t width = drawing.width, height = drawing.height;
  // The seed depends on the size: each panel differs.
  const BoardPanel panel(width, height, 1200, 20261222 + width + (width != height ? 7 * height : 0));
  std::vector<std::unique_ptr<PngWriter>> writers;
  for (const Output& output : drawing.outputs)
    writers.push_back(std::make_unique<PngWriter>(output.path, width, height, layoutOf(output.content), kDotsPerMetre));

  constexpr std::uint32_t kBandRows = 64;
  const std::size_t inFlightMost = 2 * std::max(2u, std::thread::hardware_concurrency());
  std::deque<std::future<Canvas>> bands;
  std::uint32_t next = 0;
  auto launch = [&] {
    const std::uint32_t top = next, rows = std::min(kBandRows, height - top);
    next += rows;
    bands.push_back(std::async(std::launch::async, [&panel, width, rows, top] {
      Canvas band(width, rows, top);
      panel.draw(band);
      return band;
    }));
  };
  while (bands.size() < inFlightMost && next < height) launch();
  while (!bands.empty()) {
    const Canvas band = bands.front().get();
    bands.pop_front();
    if (next < height) launch();
    std::vector<std::future<void>> writes;
    for (auto& writer : writers)
      writes.push_back(std::async(std::launch::async, [&band, &writer, width] {
        std::vector<std::uint8_t> row(rowBytes(width, writer->layout()));
        for (std::uint32_t y = 0; y < band.height(); ++y) {
          convertRow(band.row(y), width, writer->layout(), row.data());
          writer->row(row.data());
        }
      }));
    for (auto& write : writes) write.get();
  }
  for (auto& writer : writers) writer->finish();
}

// A one-bit picture whose every byte is `pattern` (most significant bit
// leftmost): 0xCC gives stripes two pixels wide, 0xFF all lit, 0 all dark.
void drawPattern(const Drawing& drawing) {
  const Output& output = drawing.outputs.front();
  const std::uint8_t pattern = output.content == Content::kStripes ? 0xCC : output.content == Content::kLit ? 0xFF : 0;
  PngWriter writer(output.path, drawing.width, drawing.height, PngWriter::kOneBit, kDotsPerMetre);
  std::vector<std::uint8_t> row((drawing.width + 7) / 8, pattern);
  // The padding bits stay dark.
  if (drawing.width % 8) row.back() &= static_cast<std::uint8_t>(0xff00u >> (drawing.width % 8));
  for (std::uint32_t y = 0; y < drawing.height; ++y) writer.row(row.data());
  writer.finish();
}

void make(const Drawing& drawing) {
  const Content content = drawing.outputs.front().content;
  if (content == Content::kStripes || content == Content::kLit || content == Content::kDark)
    drawPattern(drawing);
  else
    drawBoards(drawing);
}

// Draws in child processes, all at once: the benchmark's own memory stays
// small, and with it the starting point of every child it measures later.
void makeInChildren(const std::vector<Drawing>& drawings) {
  std::fflush(nullptr);
  std::vector<pid_t> children;
  for (const Drawing& drawing : drawings) {
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
      try {
        make(drawing);
        std::fflush(nullptr);
        _exit(0);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        _exit(1);
      }
    }
    children.push_back(child);
  }
  bool failed = false;
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    failed |= !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  }
  if (failed) throw std::runtime_error("could not make the pictures");
}

// Size and depth from the file's header, and whether the converter reads it
// with its own PNG or BMP reader (it does for what the library finds to be
// PNG, and for plain BMP: these are).
void describe(BenchImage& image) {
  FREE_IMAGE_FORMAT format = FreeImage_GetFileType(image.path.c_str(), 0);
  if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(image.path.c_str());
  FIBITMAP* header = FreeImage_Load(format, image.path.c_str(), FIF_LOAD_NOPIXELS);
  if (!header) throw std::runtime_error("cannot read " + image.path);
  image.png = format == FIF_PNG;
  image.bmp = format == FIF_BMP;
  image.width = FreeImage_GetWidth(header);
  image.height = FreeImage_GetHeight(header);
  image.bitsPerPixel = FreeImage_GetBPP(header);
  if (const unsigned perMetre = FreeImage_GetDotsPerMeterX(header)) image.dpi = std::round(perMetre * 0.0254f);
  const FREE_IMAGE_COLOR_TYPE type = FreeImage_GetColorType(header);
  image.colour =
      type == FIC_RGB || type == FIC_RGBALPHA || type == FIC_CMYK || (type == FIC_PALETTE && image.bitsPerPixel > 1);
  FreeImage_Unload(header);
}

}  // namespace

std::vector<BenchImage> generatedImages(const std::string& scratchFolder, const GeneratedSet& set) {
  const fs::path folder = fs::path(scratchFolder) / "images";
  fs::create_directories(folder);
  auto pathOf = [&](Content content, std::uint32_t width, std::uint32_t height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    return (folder / (std::string(fileStem(content)) + "_" + size + "_v" + std::to_string(kDrawingVersion) + ".png"))
        .string();
  };

  // In the order of the table: the largest board in its three forms, the
  // patterns, the other board sizes; then the growth panels.
  std::vector<Drawing> drawings;
  std::vector<BenchImage> images;
  auto add = [&](Drawing& drawing, Content content, const std::string& name, bool growth) {
    BenchImage image;
    image.name = name;
    image.path = pathOf(content, drawing.width, drawing.height);
    image.stripes = content == Content::kStripes;
    image.growth = growth;
    images.push_back(image);
    drawing.outputs.push_back({content, image.path});
  };
  const std::uint32_t largest = *std::max_element(set.boardSizes.begin(), set.boardSizes.end());
  const std::string largestText = std::to_string(largest);
  {
    Drawing board{largest, largest, {}};
    add(board, Content::kBoardGrey, "board grey " + largestText, false);
    add(board, Content::kBoardOneBit, "board 1-bit " + largestText, false);
    add(board, Content::kBoardColour, "board rgb " + largestText, false);
    drawings.push_back(board);
  }
  const struct {
    Content content;
    const char* name;
    std::uint32_t size;
  } patterns[] = {{Content::kStripes, "stripes 1-bit ", set.stripesSize},
                  {Content::kLit, "all lit 1-bit ", set.flatSize},
                  {Content::kDark, "all dark 1-bit ", set.flatSize}};
  for (const auto& pattern : patterns) {
    Drawing drawing{pattern.size, pattern.size, {}};
    add(drawing, pattern.content, pattern.name + std::to_string(pattern.size), false);
    drawings.push_back(drawing);
  }
  for (std::uint32_t size : set.boardSizes) {
    if (size == largest) continue;
    Drawing drawing{size, size, {}};
    add(drawing, Content::kBoardGrey, "board grey " + std::to_string(size), false);
    drawings.push_back(drawing);
  }
  for (const auto& [width, height] : set.growthSizes) {
    Drawing drawing{width, height, {}};
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    add(drawing, Content::kBoardOneBit, "panel 1-bit " + size, true);
    add(drawing, Content::kBoardGrey, "panel grey " + size, true);
    drawings.push_back(drawing);
  }

  // Only what the folder lacks is drawn: a drawing keeps the outputs missing.
  std::vector<Drawing> missing;
  for (Drawing drawing : drawings) {
    std::erase_if(drawing.outputs, [](const Output& output) { return fs::exists(output.path); });
    if (drawing.outputs.empty()) continue;
    for (const Output& output : drawing.outputs)
      std::printf("generating %s\n", fs::path(output.path).filename().c_str());
    missing.push_back(drawing);
  }
  if (!missing.empty()) makeInChildren(missing);

  // The largest board also as BMP, as the library saves it (bottom-up, the
  // plain layouts), from its PNG.
  for (std::size_t i = 0; i < 3; ++i) {
    BenchImage bmp = images[i];
    bmp.name += " bmp";
    bmp.path = fs::path(bmp.path).replace_extension(".bmp").string();
    if (!fs::exists(bmp.path)) {
      std::printf("generating %s\n", fs::path(bmp.path).filename().c_str());
      FIBITMAP* picture = FreeImage_Load(FIF_PNG, images[i].path.c_str(), 0);
      const bool saved = picture && FreeImage_Save(FIF_BMP, picture, bmp.path.c_str(), 0);
      if (picture) FreeImage_Unload(picture);
      if (!saved) throw std::runtime_error("could not make " + bmp.path);
    }
    images.insert(images.begin() + static_cast<std::ptrdiff_t>(3 + i), bmp);
  }
  for (BenchImage& image : images) describe(image);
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
