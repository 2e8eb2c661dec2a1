#include "inspect/inspect_run.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engrave/files.h"
#include "engrave/scan_geometry.h"
#include "engrave/settings_check.h"
#include "inspect/artwork_check.h"
#include "inspect/artwork_reader.h"
#include "inspect/burn_record.h"
#include "inspect/expected_burn.h"
#include "inspect/job_time.h"
#include "inspect/pictures.h"
#include "inspect/program_figures.h"
#include "inspect/program_file.h"
#include "inspect/read_progress.h"
#include "inspect/report.h"
#include "inspect/row_pitch.h"
#include "numtext/numtext.h"
#include "settings/settings.h"

namespace vemo::inspect {
namespace {

constexpr const char* kUsage = "usage: vemo-inspect [--accel MM_PER_S2] [--rapid MM_PER_MIN] PROGRAM.nc [IMAGE]\n";

// A stop with its exit status; the message goes to standard error.
struct Stop {
  int status;
  std::string message;
  bool showUsage = false;
};

void print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

struct Options {
  double accelerationMmPerS2 = kDefaultAccelerationMmPerS2;
  std::optional<double> rapidMmPerMin;
  std::string program;
  std::optional<std::string> image;
  bool help = false;
};

double positiveValue(std::string_view option, std::string_view text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !(value > 0) || !std::isfinite(value))
    throw Stop{kUsageOrUnreadable, std::string(option) + " needs a positive number, not \"" + std::string(text) + "\"",
               true};
  return value;
}

Options parseOptions(int argc, const char* const* argv) {
  Options options;
  std::vector<std::string> names;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (optionsEnd || !arg.starts_with("-") || arg == "-") {
      names.emplace_back(arg);
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
      return options;
    } else if (arg == "--") {
      optionsEnd = true;
    } else if (arg.starts_with("--accel") || arg.starts_with("--rapid")) {
      std::string_view option = arg.substr(0, 7), value;
      if (arg.size() > 7 && arg[7] != '=') throw Stop{kUsageOrUnreadable, "unknown option " + std::string(arg), true};
      if (arg.size() > 7) {
        value = arg.substr(8);
      } else if (++i < argc) {
        value = argv[i];
      } else {
        throw Stop{kUsageOrUnreadable, std::string(option) + " needs a value", true};
      }
      double number = positiveValue(option, value);
      if (option == "--accel") {
        options.accelerationMmPerS2 = number;
      } else {
        options.rapidMmPerMin = number;
      }
    } else {
      throw Stop{kUsageOrUnreadable, "unknown option " + std::string(arg), true};
    }
  }
  if (names.empty() || names.size() > 2)
    throw Stop{kUsageOrUnreadable, names.empty() ? "no program named" : "too many names", true};
  options.program = names[0];
  if (names.size() == 2) options.image = names[1];
  return options;
}

// The program's name without its extension (that of the last path part).
std::string stemOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = path.rfind('.');
  return dot != std::string::npos && dot > nameStart ? path.substr(0, dot) : path;
}

// A setting as messages name it.
std::string settingName(UnusableSetting setting) {
  switch (setting) {
    case UnusableSetting::kImageFolder:
      return "image folder";
    case UnusableSetting::kOutputFolder:
      return "output folder";
    case UnusableSetting::kDpi:
      return "DPI";
    case UnusableSetting::kOverscan:
      return "overscan";
    case UnusableSetting::kXCompensation:
      return "X compensation";
  }
  return "setting";
}

// The settings the converter would refuse give no grid to read the program
// on: the name of the first unusable one.
std::optional<std::string> unusableSetting(const Settings& s) {
  std::optional<UnusableSetting> unusable = findUnusableSetting(s);
  return unusable ? std::optional<std::string>(settingName(*unusable)) : std::nullopt;
}

bool pitchFits(const PitchFinding& pitch, double pitchMm) {
  return pitch.steps == 0 || (pitch.even && pitchMm >= pitch.lowMm && pitchMm < pitch.highMm);
}

// The columns of the picture that a sweep end implies with these settings,
// or 0 when the sweep end does not fit them.
std::int64_t columnsForSweepEnd(const Settings& s, double sweepEndMm) {
  long double pitch = pixelPitchMm(s.dpi);
  long double columns = (sweepEndMm + 0.0005L - 2 * static_cast<long double>(s.overscanMm)) / pitch;
  long double whole = std::round(columns);
  return whole >= 1 && std::fabs(columns - whole) <= 0.0006L / pitch + 1e-6L ? static_cast<std::int64_t>(whole) : 0;
}

void writePicture(const CategoryPicture& picture, const std::string& path, const std::vector<Colour>& palette,
                  const Options& options) {
  if (sameFile(path, options.program) || (options.image && sameFile(path, *options.image)))
    throw Stop{kPictureFailed, "will not write " + path + " over its own program or image"};
  if (!picture.save(path, palette)) throw Stop{kPictureFailed, "cannot write " + path};
}

// The settings and the thresholded image for the check.
struct Artwork {
  Settings settings;
  BinaryRaster raster;
};

Artwork loadCheckInputs(const std::string& image) {
  std::optional<Settings> settings = readSettingsFile(kSettingsFileName);
  if (!settings) throw Stop{kArtworkUnusable, "cannot read Vemo.cfg in the working folder, needed for the check"};
  if (auto bad = unusableSetting(*settings)) throw Stop{kArtworkUnusable, "Vemo.cfg: the " + *bad + " is not usable"};
  Artwork artwork{*settings, {}};
  try {
    artwork.raster = readArtwork(image);
  } catch (const UnreadableArtwork& e) {
    throw Stop{kArtworkUnusable, e.what()};
  }
  if (auto bad = findUnusableGeometry(artwork.settings, artwork.raster.width(), artwork.raster.height()))
    throw Stop{kArtworkUnusable, "Vemo.cfg: the " + settingName(*bad) + " is not usable for this image"};
  return artwork;
}

// The grid to read the program on: that of the check's settings; else that
// of the working folder's Vemo.cfg if it fits the program; else the pitch
// of the row steps alone. Prints where it comes from.
GridReading chooseReading(const Artwork* artwork, const PitchFinding& pitch, const BurnRecord& record) {
  if (artwork) {
    GridReading reading = GridReading::fromSettings(artwork->settings, artwork->raster.width());
    print(reportLine("Settings", "Vemo.cfg of the working folder"));
    if (!pitchFits(pitch, reading.pitchMm))
      print("Warning: the pitch of Vemo.cfg, " + formatSingle(static_cast<float>(reading.pitchMm)) +
            " mm, does not fit the program's row steps\n");
    return reading;
  }
  std::optional<Settings> here = readSettingsFile(kSettingsFileName);
  std::int64_t columns = 0;
  if (here && !unusableSetting(*here) && pitchFits(pitch, pixelPitchMm(here->dpi)))
    columns = columnsForSweepEnd(*here, record.sweepEndMm());
  if (columns > 0) {
    print(reportLine("Settings", "Vemo.cfg of the working folder, which fits the program"));
    return GridReading::fromSettings(*here, columns);
  }
  print(reportLine("Settings", here ? "Vemo.cfg of the working folder does not fit the program: no margins shown"
                                    : "none (no Vemo.cfg in the working folder): no margins shown"));
  return GridReading{pitch.pitchMm};
}

int check(const Artwork& artwork, const BurnRecord& record, const GridReading& reading, const std::string& stem,
          const Options& options) {
  BitGrid lit = BitGrid::litPixels(artwork.raster);
  BitGrid expected = expectedBurn(lit, artwork.settings);
  std::uint64_t outside = 0;
  BitGrid burned = replayBurns(record, reading, lit.height(), outside);
  CheckCounts counts = compareBurns(expected, burned, outside);
  CategoryPicture difference = drawDifference(lit, expected, burned);
  writePicture(difference, stem + ".diff.png", kDifferenceColours, options);
  print(reportLine("Artwork", *options.image + ", " + std::to_string(lit.width()) + " x " +
                                  std::to_string(lit.height()) + " pixels") +
        checkText(counts) +
        reportLine("Difference",
                   pictureText(stem + ".diff.png", difference.width(), difference.height(), difference.scale())));
  if (counts.passed()) {
    print(reportLine("Check", "passed: the program burns what the artwork shows"));
    return kPassed;
  }
  print(reportLine("Check", "failed: " + std::to_string(counts.extra + counts.missing) + " pixels differ"));
  return kMismatch;
}

int inspect(const Options& options) {
  ProgramFile file(options.program);
  std::optional<Artwork> artwork;
  if (options.image) artwork = loadCheckInputs(*options.image);

  FigureCounter figures;
  JobTimer timer(options.accelerationMmPerS2, options.rapidMmPerMin);
  BurnRecord record;
  ProgramReader reader({&figures, &timer, &record});
  ReadProgress progress(options.program, file.size(), stderr);
  ProgramText text;
  try {
    text = file.read(reader, [&progress](std::uint64_t done) { progress.update(done); });
  } catch (const MalformedProgram& e) {
    throw Stop{kMalformed, options.program + ": " + e.what()};
  }
  progress.finish();

  PitchFinding pitch = findPitch(figures.figures().rowSteps);
  print(summaryText({options.program, text, figures.figures(), pitch, timer.seconds(), timer.firstFeedMmPerMin(),
                     options.rapidMmPerMin, options.accelerationMmPerS2, timer.firstMoveWithoutFeedLine()}));
  GridReading reading = chooseReading(artwork ? &*artwork : nullptr, pitch, record);

  const std::string stem = stemOf(options.program);
  std::optional<CategoryPicture> preview;
  if (reading.pitchMm > 0 && std::isfinite(reading.pitchMm)) preview = drawPreview(record, reading);
  if (preview) {
    writePicture(*preview, stem + ".preview.png", kPreviewColours, options);
    print(reportLine("Preview",
                     pictureText(stem + ".preview.png", preview->width(), preview->height(), preview->scale())));
  } else {
    print(reportLine("Preview", "none: no row is swept at a known pitch"));
  }
  return artwork ? check(*artwork, record, reading, stem, options) : kPassed;
}

}  // namespace

int runInspect(int argc, const char* const* argv) {
  try {
    Options options = parseOptions(argc, argv);
    if (options.help) {
      print(kUsage);
      return kPassed;
    }
    return inspect(options);
  } catch (const Stop& stop) {
    std::fprintf(stderr, "vemo-inspect: %s\n%s", stop.message.c_str(), stop.showUsage ? kUsage : "");
    return stop.status;
  } catch (const UnreadableProgram& e) {
    std::fprintf(stderr, "vemo-inspect: %s\n", e.what());
    return kUsageOrUnreadable;
  } catch (const std::bad_alloc&) {
    std::fputs("vemo-inspect: out of memory\n", stderr);
    return kOutOfMemory;
  }
}

}  // namespace vemo::inspect
