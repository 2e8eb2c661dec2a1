// The benchmark: converts every picture of the set with each Y compensation
// 0, 1 and 2 (some also with the options of a shorter job), measures the
// library pipeline and, for PNG, the decode limits (libpng with its own
// zlib, and with ISA-L inflating ahead of it) beside each conversion,
// converts the panels of the growth table, prints the figures and exits
// with 1 when a target is missed.
//
//   vemo_bench --vemo PATH [--scratch DIR] [--shared DIR] [--passes N]
//              (--shared: the real boards; the build's VEMO_BOARD_IMAGES unless given)
//              [--sizes A,B,C] [--stripes N] [--flat N] [--only TEXT]
//              [--growth WxH,WxH,...|none] [--growth-passes N]
//              (--only: the cases whose image name holds TEXT; growth panels are named "panel ...")
//   vemo_bench --library IMAGE OUTPUT BYTES    (the measured library child)
//   (the decode limits are measured in vemo_decode_limit, beside this program)
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_images.h"
#include "child_run.h"
#include "library_stage.h"

namespace vemo::bench {
namespace {

namespace fs = std::filesystem;

struct Options {
  std::string vemo;
  std::string scratch;
  std::string shared;
  int passes = 9;
  int growthPasses = 5;
  GeneratedSet set;
  std::string only;
};

// The options of a shorter job, in VemoOptions.cfg of the working folder
// for the cases that ask for them.
constexpr const char* kShortJobOptions = "sweep = trimmed\ndirection = both\nskip blank = 10\n";
constexpr const char* kShortJobLabel = "trimmed, both, skip 10";

// The Y compensation of the growth panels.
constexpr int kGrowthYCompensation = 1;

// The targets. PNG is read by the converter's own reader: the whole
// conversion is held against the library pipeline (a fraction of it), and
// for grey and colour also against the zlib decode limit; its memory
// against the one-bit raster. The ISA-L decode limit, the decoder the
// converter reads a sound PNG with, is shown beside it. So is plain BMP, whose rows need no decoding: it is
// held against the library pipeline and its memory against the raster.
// Other formats go through the library: the conversion is held against the
// library pipeline and its memory.
bool oneBit(const BenchImage& image) { return image.bitsPerPixel == 1 || image.stripes; }

double libraryTarget(const BenchImage& image) {
  if (image.bmp) return 0.85;
  if (!image.png) return oneBit(image) ? 1.5 : 1.10;
  if (image.stripes) return 1.0;
  if (image.bitsPerPixel == 1) return 0.60;
  // Grey and colour: the boards of 14000 pixels a side and more at most
  // 0.30, the smaller ones, whose fixed costs weigh more, at most 0.40.
  return std::uint64_t{image.width} * image.height >= std::uint64_t{14000} * 14000 ? 0.30 : 0.40;
}
std::optional<double> decodeTarget(const BenchImage& image) {
  if (!image.png || oneBit(image)) return std::nullopt;
  return 1.25;
}
constexpr double kPngMemoryAllowanceMiB = 48;
constexpr double kLibraryMemoryAllowanceMiB = 64;

// The machine's speed drifts over seconds and minutes: every case is
// measured once in each of several passes over the whole set, and its ratios
// are medians over pairs of runs made back to back, which meet the same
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

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Measurement {
  const BenchImage* image = nullptr;
  int yCompensation = 0;
  bool shortJob = false;  // with kShortJobOptions
  std::uintmax_t programBytes = 0;
  ChildResult library, decode, isal, conversion;  // decode: with zlib; isal: with ISA-L
  std::string libraryFailure;  // why the library pipeline could not convert the picture, if it could not
  int rounds = 0;
  std::vector<double> libraryRatios, decodeRatios, isalRatios;  // of each pair of runs

  bool decoded() const { return image->png; }
  bool libraryRan() const { return libraryFailure.empty(); }
  double libraryRatio() const { return median(libraryRatios); }
  double decodeRatio() const { return median(decodeRatios); }
  double isalRatio() const { return median(isalRatios); }
  // A library pipeline that fails leaves no ratio to hold; the converter
  // must still succeed, and its other targets hold.
  bool libraryMet() const { return !libraryRan() || libraryRatio() <= libraryTarget(*image); }
  bool decodeMet() const {
    const std::optional<double> target = decodeTarget(*image);
    return !target || decodeRatio() <= *target;
  }
  double memoryTargetMiB() const {
    if (image->png || image->bmp) return rasterBytes(*image) / 1048576.0 + kPngMemoryAllowanceMiB;
    return libraryRan() ? library.peakMiB + kLibraryMemoryAllowanceMiB : 1e300;
  }
  bool memoryMet() const { return conversion.peakMiB <= memoryTargetMiB(); }
  int targets() const { return 2 + (decodeTarget(*image) ? 1 : 0); }
  int missed() const { return !libraryMet() + !decodeMet() + !memoryMet(); }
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

std::string failureText(const ChildResult& result) {
  if (result.signal == SIGKILL) return "killed (out of memory)";
  if (result.signal) return "ended by signal " + std::to_string(result.signal);
  switch (result.exitStatus) {
    case kLibraryLoadFailed:
      return "the load gave no picture, out of memory";
    case kLibraryThresholdFailed:
      return "the threshold gave no copy, out of memory";
    case kLibraryWriteFailed:
      return "write failed";
    default:
      return "failed with status " + std::to_string(result.exitStatus);
  }
}

// One pass over a case: an untimed round, then the conversion between the
// library pipeline and the decode limit, repeated while they take little
// time, the best time and the largest peak kept.
void measure(const Options& options, Measurement& m) {
  const BenchImage& image = *m.image;
  const fs::path work = fs::path(options.scratch) / "work";
  fs::create_directories(work);
  std::ofstream(work / "Vemo.cfg", std::ios::binary) << settingsText(image, work.string(), m.yCompensation);
  if (m.shortJob)
    std::ofstream(work / "VemoOptions.cfg", std::ios::binary) << kShortJobOptions;
  else
    fs::remove(work / "VemoOptions.cfg");
  const fs::path program = work / (fs::path(image.path).stem().string() + ".nc");
  const fs::path referenceFile = work / "reference.out";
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
  // The library child is this program; the decode limit has one of its own
  // beside it, which does not load the image library.
  const std::string decodeLimit = (fs::path(self).parent_path() / "vemo_decode_limit").string();
  // `command`: the child and the arguments before the picture's.
  auto reference = [&](std::vector<std::string> command) {
    fs::remove(referenceFile);
    command.insert(command.end(), {image.path, referenceFile.string(), std::to_string(m.programBytes)});
    ChildResult result = runChild(command, work.string(), console);
    fs::remove(referenceFile);
    return result;
  };
  auto library = [&] {
    std::optional<ChildResult> result;
    if (!m.libraryRan()) return result;
    result = reference({self, "--library"});
    if (!result->succeeded) {
      m.libraryFailure = failureText(*result);
      m.library = *result;
      result.reset();
    }
    return result;
  };
  auto decode = [&](const char* inflater) {
    std::optional<ChildResult> result;
    if (!m.decoded()) return result;
    result = reference({decodeLimit, inflater});
    if (!result->succeeded)
      throw std::runtime_error(std::string("the ") + inflater + " decode limit failed on " + image.path);
    return result;
  };
  // A run that comes after other pictures meets memory the machine has
  // taken back and files it has let go, and pays for them once: a round of
  // the conversion and the library pipeline, untimed, comes first in every
  // pass, so that no timed run of either is the first of its case. The
  // conversion learns the program's size there; its peak memory counts.
  const ChildResult warmUp = convert();
  library();

  double spent = 0;
  for (int round = 0; round == 0 || (spent < kBusySecondsPerPass && round < kMostRoundsPerPass); ++round) {
    // The conversion runs back to back with the library pipeline and with
    // the ISA-L decode limit, in turn first and second: zlib, library,
    // vemo, ISA-L, then ISA-L, vemo, library, zlib (the zlib limit one run
    // away).
    ChildResult conversion;
    std::optional<ChildResult> libraryRun, decodeRun, isalRun;
    if (m.rounds % 2 == 0) {
      decodeRun = decode("zlib");
      libraryRun = library();
      conversion = convert();
      isalRun = decode("isal");
    } else {
      isalRun = decode("isal");
      conversion = convert();
      libraryRun = library();
      decodeRun = decode("zlib");
    }
    spent += conversion.seconds + (libraryRun ? libraryRun->seconds : 0) + (decodeRun ? decodeRun->seconds : 0) +
             (isalRun ? isalRun->seconds : 0);
    const bool first = m.rounds == 0;
    keep(m.conversion, conversion, first);
    if (libraryRun) {
      keep(m.library, *libraryRun, m.libraryRatios.empty());
      m.libraryRatios.push_back(conversion.seconds / libraryRun->seconds);
    }
    if (decodeRun) {
      keep(m.decode, *decodeRun, first);
      m.decodeRatios.push_back(conversion.seconds / decodeRun->seconds);
    }
    if (isalRun) {
      keep(m.isal, *isalRun, first);
      m.isalRatios.push_back(conversion.seconds / isalRun->seconds);
    }
    ++m.rounds;
  }
  m.conversion.peakMiB = std::max(m.conversion.peakMiB, warmUp.peakMiB);
}

std::string kind(const BenchImage& image) {
  if (image.stripes) return "stripes";
  if (image.bitsPerPixel == 1) return "1-bit";
  return std::to_string(image.bitsPerPixel) + "-bit " + (image.colour ? "colour" : "grey");
}

std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

std::string libraryRatioText(const Measurement& m) {
  if (!m.libraryRan()) return "-";
  return format("%.3f", m.libraryRatio()) + format(" (<= %.2f)", libraryTarget(*m.image)) +
         (m.libraryMet() ? "" : " MISS");
}

std::string decodeRatioText(const Measurement& m) {
  if (!m.decoded()) return "-";
  const std::optional<double> target = decodeTarget(*m.image);
  return format("%.3f", m.decodeRatio()) + (target ? format(" (<= %.2f)", *target) : "") +
         (m.decodeMet() ? "" : " MISS");
}

std::string isalRatioText(const Measurement& m) { return m.decoded() ? format("%.3f", m.isalRatio()) : "-"; }

std::string secondsText(const Measurement& m, const ChildResult& decode) {
  return m.decoded() ? format("%.3f", decode.seconds) : "-";
}

std::string memoryText(const Measurement& m) {
  return format("%.0f", m.conversion.peakMiB) + format(" (<= %.0f)", m.memoryTargetMiB()) +
         (m.memoryMet() ? "" : " MISS");
}

std::string librarySecondsText(const Measurement& m) {
  return m.libraryRan() ? format("%.3f", m.library.seconds) : "failed: " + m.libraryFailure;
}
std::string libraryMiBText(const Measurement& m) {
  return m.libraryRan() ? format("%.0f", m.library.peakMiB) : format("%.0f at failure", m.library.peakMiB);
}

void printRow(const Measurement& m) {
  const BenchImage& image = *m.image;
  const double megabytes = m.programBytes / 1e6;
  std::printf("| %s | %s | %u x %u | %d | %s | %s | %s | %s | %.3f | %s | %s | %s | %.1f | %.0f | %s | %s | %s |\n",
              image.name.c_str(), kind(image).c_str(), image.width, image.height, m.yCompensation,
              m.shortJob ? kShortJobLabel : "-", librarySecondsText(m).c_str(), secondsText(m, m.decode).c_str(),
              secondsText(m, m.isal).c_str(), m.conversion.seconds, libraryRatioText(m).c_str(),
              decodeRatioText(m).c_str(), isalRatioText(m).c_str(), megabytes, megabytes / m.conversion.seconds,
              libraryMiBText(m).c_str(), m.decoded() ? format("%.0f", m.decode.peakMiB).c_str() : "-",
              memoryText(m).c_str());
}

void printTable(const std::vector<Measurement>& all) {
  std::printf(
      "| image | kind | pixels | y | options | library s | decode s | ISA-L decode s | vemo s | vemo / library | vemo "
      "/ "
      "decode | vemo / ISA-L decode | G-code MB | MB/s | library MiB | decode MiB | vemo MiB |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Measurement& m : all)
    if (!m.image->growth) printRow(m);
}

// How time and memory grow with the pixels, for both paths: per pixel the
// best times, and the ratios as in the main table.
void printGrowth(const std::vector<Measurement>& all, int passes) {
  std::vector<const Measurement*> series;
  for (const Measurement& m : all)
    if (m.image->growth) series.push_back(&m);
  if (series.empty()) return;
  std::stable_sort(series.begin(), series.end(), [](const Measurement* a, const Measurement* b) {
    if (a->image->bitsPerPixel != b->image->bitsPerPixel) return a->image->bitsPerPixel < b->image->bitsPerPixel;
    return std::uint64_t{a->image->width} * a->image->height < std::uint64_t{b->image->width} * b->image->height;
  });
  std::printf("\nGrowth with size (board-like panels, y %d, %d passes):\n\n", kGrowthYCompensation, passes);
  std::printf(
      "| kind | pixels | Mpixel | library s | decode s | ISA-L decode s | vemo s | library ns/pixel | decode ns/pixel "
      "| "
      "ISA-L decode ns/pixel | vemo ns/pixel | vemo / library | vemo / decode | vemo / ISA-L decode | G-code MB | "
      "library MiB | vemo MiB | raster MiB |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Measurement* m : series) {
    const double pixels = double(m->image->width) * m->image->height;
    const double nanoseconds = 1e9 / pixels;
    std::printf(
        "| %s | %u x %u | %.1f | %s | %.3f | %.3f | %.3f | %s | %.2f | %.2f | %.2f | %s | %s | %s | %.1f | %s | %s | "
        "%.0f |\n",
        kind(*m->image).c_str(), m->image->width, m->image->height, pixels / 1e6, librarySecondsText(*m).c_str(),
        m->decode.seconds, m->isal.seconds, m->conversion.seconds,
        m->libraryRan() ? format("%.2f", m->library.seconds * nanoseconds).c_str() : "-",
        m->decode.seconds * nanoseconds, m->isal.seconds * nanoseconds, m->conversion.seconds * nanoseconds,
        libraryRatioText(*m).c_str(), decodeRatioText(*m).c_str(), isalRatioText(*m).c_str(), m->programBytes / 1e6,
        libraryMiBText(*m).c_str(), memoryText(*m).c_str(), rasterBytes(*m->image) / 1048576.0);
  }
}

// Every target missed, with its figures.
int printMisses(const std::vector<Measurement>& all) {
  int missed = 0, targets = 0;
  for (const Measurement& m : all) {
    targets += m.targets();
    missed += m.missed();
  }
  std::printf("\n%s: %d of %d targets missed\n", missed ? "FAILED" : "passed", missed, targets);
  for (const Measurement& m : all) {
    if (!m.missed()) continue;
    const std::string label =
        m.image->name + " y " + std::to_string(m.yCompensation) + (m.shortJob ? " with options" : "");
    if (!m.libraryMet())
      std::printf("  %s: vemo / library %.3f > %.2f\n", label.c_str(), m.libraryRatio(), libraryTarget(*m.image));
    if (!m.decodeMet())
      std::printf("  %s: vemo / decode %.3f > %.2f\n", label.c_str(), m.decodeRatio(), *decodeTarget(*m.image));
    if (!m.memoryMet())
      std::printf("  %s: vemo %.0f MiB > %.0f MiB\n", label.c_str(), m.conversion.peakMiB, m.memoryTargetMiB());
  }
  for (const Measurement& m : all)
    if (!m.libraryRan())
      std::printf("  %s y %d: the library pipeline could not convert it: %s; the converter did\n",
                  m.image->name.c_str(), m.yCompensation, m.libraryFailure.c_str());
  return missed;
}

std::string cpuModel() {
  std::ifstream info("/proc/cpuinfo");
  for (std::string line; std::getline(info, line);)
    if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
  return "unknown processor";
}

std::vector<std::string> items(const std::string& text) {
  std::vector<std::string> list;
  std::stringstream stream(text);
  for (std::string item; std::getline(stream, item, ',');) list.push_back(item);
  return list;
}

std::vector<std::uint32_t> sizeList(const std::string& text) {
  std::vector<std::uint32_t> sizes;
  for (const std::string& item : items(text)) sizes.push_back(static_cast<std::uint32_t>(std::stoul(item)));
  if (sizes.empty()) throw std::invalid_argument("--sizes needs at least one size");
  return sizes;
}

std::vector<std::pair<std::uint32_t, std::uint32_t>> growthList(const std::string& text) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
  if (text == "none") return sizes;
  for (const std::string& item : items(text)) {
    const std::size_t by = item.find('x');
    if (by == std::string::npos) throw std::invalid_argument("--growth takes sizes such as 5000x3750");
    sizes.emplace_back(static_cast<std::uint32_t>(std::stoul(item.substr(0, by))),
                       static_cast<std::uint32_t>(std::stoul(item.substr(by + 1))));
  }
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
    if (flag == "--vemo")
      options.vemo = fs::absolute(value).string();
    else if (flag == "--scratch")
      options.scratch = fs::absolute(value).string();
    else if (flag == "--shared")
      options.shared = value;
    else if (flag == "--passes")
      options.passes = std::max(1, std::stoi(value));
    else if (flag == "--growth-passes")
      options.growthPasses = std::max(1, std::stoi(value));
    else if (flag == "--sizes")
      options.set.boardSizes = sizeList(value);
    else if (flag == "--stripes")
      options.set.stripesSize = static_cast<std::uint32_t>(std::stoul(value));
    else if (flag == "--flat")
      options.set.flatSize = static_cast<std::uint32_t>(std::stoul(value));
    else if (flag == "--growth")
      options.set.growthSizes = growthList(value);
    else if (flag == "--only")
      options.only = value;
    else
      throw std::invalid_argument("unknown option " + flag);
  }
  if (options.vemo.empty()) throw std::invalid_argument("--vemo PATH is needed");
  return options;
}

int run(const Options& options) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<BenchImage> images = generatedImages(options.scratch, options.set);
  if (!options.shared.empty()) {
    std::vector<BenchImage> shared = sharedImages(options.shared);
    if (shared.empty()) std::printf("no images in %s: skipped\n", options.shared.c_str());
    images.insert(images.end(), shared.begin(), shared.end());
  }
  const std::string largestBoard =
      "board grey " + std::to_string(*std::max_element(options.set.boardSizes.begin(), options.set.boardSizes.end()));
  std::vector<Measurement> all;
  for (const BenchImage& image : images) {
    if (!options.only.empty() && image.name.find(options.only) == std::string::npos) continue;
    if (image.growth) {
      Measurement m;
      m.image = &image;
      m.yCompensation = kGrowthYCompensation;
      all.push_back(m);
      continue;
    }
    // The largest grey board and the stripes also as a shorter job, right
    // after their plain cases.
    for (bool shortJob : {false, true}) {
      if (shortJob && image.name != largestBoard && !image.stripes) continue;
      for (int y = 0; y <= 2; ++y) {
        Measurement m;
        m.image = &image;
        m.yCompensation = y;
        m.shortJob = shortJob;
        all.push_back(m);
      }
    }
  }
  // The growth panels, the largest costing seconds a run, in fewer passes.
  const bool growth = std::any_of(all.begin(), all.end(), [](const Measurement& m) { return m.image->growth; });
  const int passes = growth ? std::max(options.passes, options.growthPasses) : options.passes;
  for (int pass = 1; pass <= passes; ++pass) {
    std::fprintf(stderr, "pass %d of %d\n", pass, passes);
    for (Measurement& m : all)
      if (pass <= (m.image->growth ? options.growthPasses : options.passes)) measure(options, m);
  }
  fs::remove(fs::path(options.scratch) / "work" / "VemoOptions.cfg");
  std::printf(
      "\n%u cores (%s); %d passes (growth panels %d): best times, ratios the median over back-to-back pairs; "
      "settings: 3 mm overscan, 0 mm X compensation\n",
      std::thread::hardware_concurrency(), cpuModel().c_str(), options.passes, options.growthPasses);
  std::printf(
      "library: load, flip, threshold with the image library, then a file of the program's size written; "
      "decode: libpng's rows as the converter's reader sets it up, then the same file; ISA-L decode: the same with "
      "the image data inflated by ISA-L ahead of libpng, as the converter reads a sound PNG; "
      "vemo: the whole conversion. Memory target for PNG and BMP: the one-bit raster + %.0f MiB.\n\n",
      kPngMemoryAllowanceMiB);
  printTable(all);
  printGrowth(all, options.growthPasses);
  const int missed = printMisses(all);
  std::printf("\nthe run took %.0f s\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return missed ? 1 : 0;
}

}  // namespace
}  // namespace vemo::bench

int main(int argc, char** argv) {
  try {
    if (argc == 5 && std::strcmp(argv[1], "--library") == 0)
      return vemo::bench::runLibrary(argv[2], argv[3], std::stoull(argv[4]));
    return vemo::bench::run(vemo::bench::parse(argc, argv));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vemo_bench: %s\n", e.what());
    return 2;
  }
}
