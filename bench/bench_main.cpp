// The benchmark: converts every picture of the set with each Y compensation
// 0, 1 and 2, measures the floor beside each conversion, prints the figures
// and exits with 1 when a target is missed.
//
//   vemo_bench --vemo PATH [--scratch DIR] [--shared DIR] [--passes N]
//              (--shared: the real boards; the build's VEMO_BOARD_IMAGES unless given)
//              [--sizes A,B,C] [--stripes N] [--flat N] [--only TEXT]
//   vemo_bench --floor IMAGE OUTPUT BYTES      (the measured floor child)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_images.h"
#include "child_run.h"
#include "floor_stage.h"

namespace vemo::bench {
namespace {

namespace fs = std::filesystem;

struct Options {
  std::string vemo;
  std::string scratch;
  std::string shared;
  int passes = 9;
  GeneratedSet set;
  std::string only;
};

// Conversion at most this many times the floor.
double ratioTarget(const BenchImage& image) { return image.bitsPerPixel == 1 || image.stripes ? 1.5 : 1.10; }
constexpr double kMemoryAllowanceMiB = 64;

// The machine's speed drifts over seconds and minutes: every case is
// measured once in each of several passes over the whole set, and its ratio
// is the median over pairs of runs made back to back, which meet the same
// speed; within a pass a short case is repeated until it adds up to a while.
constexpr double kBusySecondsPerPass = 0.5;
constexpr int kMostRoundsPerPass = 8;

// Everything but the picture and the Y compensation is fixed. X compensation
// 0 keeps every two-pixel run of the stripes in the program (a wider beam
// would filter them out and hide the worst case).
std::string settingsText(const BenchImage& image, const std::string& outputFolder, int yCompensation) {
  std::ostringstream text;
  text << fs::path(image.path).parent_path().string() << "/\n"
       << outputFolder << "/\n"
       << image.dpi << "\n3\n0\n"
       << yCompensation << "\nM4\nS1000\nF2400\n";
  return text.str();
}

struct Measurement {
  const BenchImage* image = nullptr;
  int yCompensation = 0;
  std::uintmax_t programBytes = 0;
  ChildResult floor, conversion;
  int rounds = 0;
  std::vector<double> ratios;  // of each pair of runs
  double ratio() const {
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
  }
  bool ratioMet() const { return ratio() <= ratioTarget(*image); }
  bool memoryMet() const { return conversion.peakMiB <= floor.peakMiB + kMemoryAllowanceMiB; }
};

// The best time and the largest peak of all rounds.
void keep(ChildResult& kept, const ChildResult& next, bool first) {
  if (first) {
    kept = next;
    return;
  }
  kept.seconds = std::min(kept.seconds, next.seconds);
  kept.peakMiB = std::max(kept.peakMiB, next.peakMiB);
}

// One pass over a case: the conversion and the floor in turn, repeated
// while they take little time, the best time and the largest peak kept.
void measure(const Options& options, Measurement& m) {
  const BenchImage& image = *m.image;
  const fs::path work = fs::path(options.scratch) / "work";
  fs::create_directories(work);
  std::ofstream(work / "Vemo.cfg", std::ios::binary) << settingsText(image, work.string(), m.yCompensation);
  const fs::path program = work / (fs::path(image.path).stem().string() + ".nc");
  const fs::path floorFile = work / "floor.out";
  const std::string console = (work / "console.txt").string();
  const std::string self = fs::read_symlink("/proc/self/exe").string();

  auto convert = [&] {
    // Emptying a large old file would be timed with the run: remove it first.
    fs::remove(program);
    ChildResult result = runChild({options.vemo, fs::path(image.path).filename().string()}, work.string(), console);
    if (!result.succeeded || !fs::exists(program))
      throw std::runtime_error("vemo failed on " + image.path + " (see " + console + ")");
    m.programBytes = fs::file_size(program);
    fs::remove(program);
    return result;
  };
  auto floor = [&] {
    fs::remove(floorFile);
    ChildResult result = runChild({self, "--floor", image.path, floorFile.string(), std::to_string(m.programBytes)},
                                  work.string(), console);
    if (!result.succeeded) throw std::runtime_error("the floor failed on " + image.path);
    fs::remove(floorFile);
    return result;
  };
  double spent = 0;
  for (int round = 0; round == 0 || (spent < kBusySecondsPerPass && round < kMostRoundsPerPass); ++round) {
    // The pair runs back to back, in turn one first and the other, so that
    // both meet the machine at the same speed; the first run of all learns
    // the program's size.
    ChildResult conversion, floorRun;
    if (m.rounds % 2 == 0) {
      conversion = convert();
      floorRun = floor();
    } else {
      floorRun = floor();
      conversion = convert();
    }
    spent += conversion.seconds + floorRun.seconds;
    keep(m.conversion, conversion, m.rounds == 0);
    keep(m.floor, floorRun, m.rounds == 0);
    m.ratios.push_back(conversion.seconds / floorRun.seconds);
    ++m.rounds;
  }
}

std::string kind(const BenchImage& image) {
  if (image.stripes) return "stripes";
  if (image.bitsPerPixel == 1) return "1-bit";
  return std::to_string(image.bitsPerPixel) + "-bit " + (image.colour ? "colour" : "grey");
}

void printRow(const Measurement& m) {
  const BenchImage& image = *m.image;
  const double ratio = m.ratio();
  const double megabytes = m.programBytes / 1e6;
  std::printf("| %-26s | %-11s | %5u x %-5u | %2d | %7.3f | %7.3f | %5.3f (<= %.2f)%s | %8.1f | %6.0f | %6.0f | %6.0f%s |\n",
              image.name.c_str(), kind(image).c_str(), image.width, image.height, m.yCompensation, m.floor.seconds,
              m.conversion.seconds, ratio, ratioTarget(image), m.ratioMet() ? "" : " MISS", megabytes,
              megabytes / m.conversion.seconds, m.floor.peakMiB, m.conversion.peakMiB, m.memoryMet() ? "" : " MISS");
}

void printTableHead() {
  std::printf("| image | kind | pixels | y | floor s | vemo s | vemo / floor | G-code MB | MB/s | floor MiB | vemo MiB |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
}

void printGrowth(const std::vector<Measurement>& all) {
  std::vector<const Measurement*> series;
  for (const Measurement& m : all)
    if (!m.image->growthSeries.empty()) series.push_back(&m);
  std::sort(series.begin(), series.end(), [](const Measurement* a, const Measurement* b) {
    if (a->yCompensation != b->yCompensation) return a->yCompensation < b->yCompensation;
    return std::uint64_t{a->image->width} * a->image->height < std::uint64_t{b->image->width} * b->image->height;
  });
  if (series.size() < 2) return;
  std::printf("\nGrowth with size (%s):\n\n", series.front()->image->growthSeries.c_str());
  std::printf("| pixels | Mpixel | y | floor s | vemo s | added ms | added ns/pixel | vemo / floor | G-code MB | floor MiB | vemo MiB |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Measurement* m : series) {
    const double pixels = double(m->image->width) * m->image->height;
    const double added = (m->ratio() - 1) * m->floor.seconds;  // consistent with the ratio, unlike best minus best
    std::printf("| %5u x %-5u | %6.1f | %d | %7.3f | %7.3f | %7.1f | %6.2f | %5.3f | %8.1f | %6.0f | %6.0f |\n",
                m->image->width, m->image->height, pixels / 1e6, m->yCompensation, m->floor.seconds,
                m->conversion.seconds, added * 1e3, added * 1e9 / pixels, m->ratio(),
                m->programBytes / 1e6, m->floor.peakMiB, m->conversion.peakMiB);
  }
}

std::string cpuModel() {
  std::ifstream info("/proc/cpuinfo");
  for (std::string line; std::getline(info, line);)
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown processor";
}

std::vector<std::uint32_t> sizeList(const std::string& text) {
  std::vector<std::uint32_t> sizes;
  std::stringstream list(text);
  for (std::string item; std::getline(list, item, ',');) sizes.push_back(static_cast<std::uint32_t>(std::stoul(item)));
  if (sizes.empty()) throw std::invalid_argument("--sizes needs at least one size");
  return sizes;
}

Options parse(int argc, char** argv) {
  Options options;
  const char* tmp = std::getenv("TMPDIR");
  options.scratch = (fs::path(tmp && *tmp ? tmp : "/tmp") / "vemo-bench").string();
  options.shared = VEMO_BOARD_IMAGES;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) throw std::invalid_argument("missing value after " + flag);
    const std::string value = argv[++i];
    if (flag == "--vemo") options.vemo = fs::absolute(value).string();
    else if (flag == "--scratch") options.scratch = fs::absolute(value).string();
    else if (flag == "--shared") options.shared = value;
    else if (flag == "--passes") options.passes = std::max(1, std::stoi(value));
    else if (flag == "--sizes") options.set.boardSizes = sizeList(value);
    else if (flag == "--stripes") options.set.stripesSize = static_cast<std::uint32_t>(std::stoul(value));
    else if (flag == "--flat") options.set.flatSize = static_cast<std::uint32_t>(std::stoul(value));
    else if (flag == "--only") options.only = value;
    else throw std::invalid_argument("unknown option " + flag);
  }
  if (options.vemo.empty()) throw std::invalid_argument("--vemo PATH is needed");
  return options;
}

int run(const Options& options) {
  std::vector<BenchImage> images = generatedImages(options.scratch, options.set);
  if (!options.shared.empty()) {
    std::vector<BenchImage> shared = sharedImages(options.shared);
    if (shared.empty()) std::printf("no images in %s: skipped\n", options.shared.c_str());
    images.insert(images.end(), shared.begin(), shared.end());
  }
  std::vector<Measurement> all;
  for (const BenchImage& image : images) {
    if (!options.only.empty() && image.name.find(options.only) == std::string::npos) continue;
    for (int y = 0; y <= 2; ++y) {
      Measurement m;
      m.image = &image;
      m.yCompensation = y;
      all.push_back(m);
    }
  }
  for (int pass = 1; pass <= options.passes; ++pass) {
    std::fprintf(stderr, "pass %d of %d\n", pass, options.passes);
    for (Measurement& m : all) measure(options, m);
  }
  std::printf("\n%u cores (%s); %d passes: best times, ratio the median over back-to-back pairs; settings: 3 mm overscan, 0 mm X compensation\n\n",
              std::thread::hardware_concurrency(), cpuModel().c_str(), options.passes);
  printTableHead();
  for (const Measurement& m : all) printRow(m);
  printGrowth(all);
  int missed = 0;
  for (const Measurement& m : all) missed += !m.ratioMet() + !m.memoryMet();
  std::printf("\n%s: %d of %zu targets missed\n", missed ? "FAILED" : "passed", missed, 2 * all.size());
  return missed ? 1 : 0;
}

}  // namespace
}  // namespace vemo::bench

int main(int argc, char** argv) {
  try {
    if (argc == 5 && std::strcmp(argv[1], "--floor") == 0)
      return vemo::bench::runFloor(argv[2], argv[3], std::stoull(argv[4]));
    return vemo::bench::run(vemo::bench::parse(argc, argv));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vemo_bench: %s\n", e.what());
    return 2;
  }
}
