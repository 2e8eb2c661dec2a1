/*
 * Turns a command line into a report on standard output, files beside the program and an exit
 * status. runInspect picks the path: help or version text, the offset test, or an inspection. An
 * inspection reads the program in one pass that feeds the figures, the job timer and the burn
 * record together. The pitch of the row steps and the settings then give a grid, on which the
 * preview, the frame program and the comparison with the artwork are worked out from that same
 * burn record. Failures travel up as exceptions, and runInspect turns them into a message and a
 * status.
 */
#include "inspect/inspect_run.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "gcode/scan_geometry.h"
#include "gcode/settings_check.h"
#include "inspect/artwork_check.h"
#include "inspect/artwork_reader.h"
#include "inspect/burn_record.h"
#include "inspect/command_line.h"
#include "inspect/expected_burn.h"
#include "inspect/frame_program.h"
#include "inspect/header_facts.h"
#include "inspect/job_time.h"
#include "inspect/machine_listing.h"
#include "inspect/offset_test.h"
#include "inspect/pictures.h"
#include "inspect/program_figures.h"
#include "inspect/program_file.h"
#include "inspect/read_progress.h"
#include "inspect/report.h"
#include "inspect/row_pitch.h"
#include "job/job_inputs.h"
#include "numtext/numtext.h"
#include "picture/image_library.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "system/files.h"

namespace vemo::inspect {
namespace {

// A stop with its exit status; the message goes to standard error.
struct Stop {
  // One of the ExitStatus values; runInspect returns it unchanged.
  int status;
  // Holds neither the tool's name nor a line end, since runInspect puts both around it.
  std::string message;
  bool showUsage = false;
};

void print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Flushed each time, so that what is already reported is out before a later step writes to
  // standard error.
  std::fflush(stdout);
}

// The program's name without its extension (that of the last path part).
std::string stemOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::size_t dot = path.rfind('.');
  // The dot must come after the first character of the last path part: "out/job.nc" gives
  // "out/job", while "v1.2/job" (dot before the slash) and ".nc" (dot at the name's start) come
  // back whole.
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
  // Reached only by a value that no case lists; a new enumerator needs its own case, or messages
  // call it just "setting".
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
  // The sweep end counts as the columns' width plus the overscan twice. At a pitch of 0.1 mm and 1
  // mm of overscan, an end of 2.8 gives (2.8 + 0.0005 - 2) / 0.1 = 8.005 columns.
  long double columns = (sweepEndMm + 0.0005L - 2 * static_cast<long double>(s.overscanMm)) / pitch;
  long double whole = std::round(columns);
  // 8.005 is 0.005 off a whole number, within 0.0006 / 0.1 = 0.006, so the answer is 8. An end of
  // 2.85 gives 8.505, which rounds to 9 and is 0.495 off, so the answer is 0. Because of the
  // 0.0005 added above, an end may fall about 0.0011 mm short of whole columns but only about
  // 0.0001 mm beyond them.
  return whole >= 1 && std::fabs(columns - whole) <= 0.0006L / pitch + 1e-6L ? static_cast<std::int64_t>(whole) : 0;
}

// Files that vemo-inspect writes never take the place of the program read
// or of its artwork.
void refuseOwnInputs(const std::string& path, const Request& request, const std::optional<std::string>& imagePath) {
  // Without artwork imagePath is empty, and only the program itself is compared.
  if (sameFile(path, request.program) || (imagePath && sameFile(path, *imagePath)))
    throw Stop{kPictureFailed, "will not write " + path + " over its own program or image"};
}

void writePicture(const CategoryPicture& picture, const std::string& path, const std::vector<Colour>& palette,
                  const Request& request, const std::optional<std::string>& imagePath) {
  // Has to come before save: afterwards the input would already be overwritten.
  refuseOwnInputs(path, request, imagePath);
  if (!picture.save(path, palette)) {
    const std::string& missing = imageLibraryFailure();
    throw Stop{kPictureFailed, "cannot write " + path + (missing.empty() ? "" : ": " + missing)};
  }
}

// What stops the check when VemoOptions.cfg cannot be used.
Stop optionsStop(const OptionsProblem& problem) {
  // Indexed by problem.kind, so the texts must stay in the order of the kinds' values.
  static const char* const kWhat[] = {"cannot be read", "has an unknown key", "has a bad value for", "gives twice"};
  return Stop{kArtworkUnusable, std::string("VemoOptions.cfg ") + kWhat[problem.kind] +
                                    (problem.kind == OptionsProblem::kUnreadable ? "" : " \"" + problem.key + "\"")};
}

// VemoOptions.cfg of the working folder, as the converter reads it; none
// when there is none.
std::optional<vemo::Options> workingFolderOptions() {
  JobInputs job;
  switch (job.readOptions()) {
    case JobInputs::OptionsFile::kNone:
      return std::nullopt;
    case JobInputs::OptionsFile::kProblem:
      // A faulty file is thrown, unlike a missing one, and the caller decides whether that ends
      // the run: chooseReading catches it and goes on.
      throw optionsStop(job.optionsProblem());
    case JobInputs::OptionsFile::kRead:
      break;
  }
  return job.options();
}

// The settings, the options and the thresholded image for the check, the
// board turned as the options turn it.
struct Artwork {
  // Serves both the grid and the expected burn, so the two rest on the same values.
  Settings settings;
  vemo::Options options;
  std::string path;  // the image as the converter finds it: below the image folder
  BinaryRaster raster;
};

// Works through one JobInputs in order: settings, options, resolution, picture, board. Later steps
// lean on earlier ones, and the first that fails throws, so a returned Artwork is complete.
Artwork loadCheckInputs(const std::string& image) {
  JobInputs job;
  if (!job.readSettings())
    throw Stop{kArtworkUnusable, "cannot read Vemo.cfg in the working folder, needed for the check"};
  if (auto bad = unusableSetting(job.settings()))
    throw Stop{kArtworkUnusable, "Vemo.cfg: the " + *bad + " is not usable"};
  // A missing options file passes; only a faulty one stops the check.
  if (job.readOptions() == JobInputs::OptionsFile::kProblem) throw optionsStop(job.optionsProblem());
  // Plain joining: no separator is added between the folder and the image name.
  const std::string path = job.settings().sourceFolder + image;
  if (job.options().dpiOfPicture) {
    const JobInputs::PictureDpi taken = job.takeDpiOfPicture(path, checkMemory());
    if (taken == JobInputs::PictureDpi::kNone || taken == JobInputs::PictureDpi::kTwoDifferent)
      throw Stop{
          kArtworkUnusable,
          "the image " + path + " records no one resolution to take, which dpi = picture in VemoOptions.cfg needs"};
  }
  if (!job.readPicture(path, checkMemory())) throw Stop{kArtworkUnusable, unreadableArtwork(path, job.picture())};
  if (auto bad = job.checkAndTurnBoard())
    throw Stop{kArtworkUnusable, "Vemo.cfg: the " + settingName(*bad) + " is not usable for this image"};
  // Settings and options are copied only now, after the steps that work on the job; the raster is
  // moved out because the job ends here.
  return Artwork{job.settings(), job.options(), path, std::move(job.picture().raster)};
}

// The grid to read the program on: that of the check's settings; else that
// of the working folder's Vemo.cfg if it fits the program; else the pitch
// of the row steps alone. Prints where it comes from.
GridReading chooseReading(const Artwork* artwork, const PitchFinding& pitch, const BurnRecord& record) {
  // With artwork its own settings are kept even where they do not fit the row steps. A misfit
  // gives a warning and not another grid, because the expected burn is made with these same
  // settings.
  if (artwork) {
    GridReading reading = GridReading::fromSettings(artwork->settings, artwork->raster.width());
    reading.reverseOffsetMm = artwork->options.reverseOffsetMm;
    print(reportLine("Settings", "Vemo.cfg of the working folder"));
    if (!pitchFits(pitch, reading.pitchMm))
      print("Warning: the pitch of Vemo.cfg, " + formatSingle(static_cast<float>(reading.pitchMm)) +
            " mm, does not fit the program's row steps\n");
    return reading;
  }
  std::optional<Settings> here = readSettingsFile(kSettingsFileName);
  // Stays 0 unless the file is usable, its pitch fits and the sweep end gives whole columns, so
  // one test below covers all these misfits.
  std::int64_t columns = 0;
  // The order matters: the settings are found usable before their DPI goes into a pitch.
  if (here && !unusableSetting(*here) && pitchFits(pitch, pixelPitchMm(here->dpi)))
    columns = columnsForSweepEnd(*here, record.sweepEndMm());
  if (columns > 0) {
    print(reportLine("Settings", "Vemo.cfg of the working folder, which fits the program"));
    GridReading reading = GridReading::fromSettings(*here, columns);
    // Without the check, options that cannot be read only cost the offset.
    try {
      // Without an options file the offset is that of a default Options; after a Stop the one from
      // fromSettings stays.
      reading.reverseOffsetMm = workingFolderOptions().value_or(vemo::Options{}).reverseOffsetMm;
    } catch (const Stop&) {
    }
    return reading;
  }
  print(reportLine("Settings", here ? "Vemo.cfg of the working folder does not fit the program: no margins shown"
                                    : "none (no Vemo.cfg in the working folder): no margins shown"));
  // Only the pitch is known here, and it may be no usable number; inspect tests it before drawing.
  return GridReading{pitch.pitchMm};
}

// Makes the expected burn from the artwork and the actual one from the record, compares them and
// returns the exit status. The difference picture is written before the verdict, so a failed write
// ends the run with kPictureFailed whatever the pixels say.
int check(const Artwork& artwork, const BurnRecord& record, const GridReading& reading, const std::string& stem,
          const Request& request, const HeaderFacts& header) {
  BitGrid lit = BitGrid::litPixels(artwork.raster);
  BitGrid expected = expectedBurn(lit, artwork.settings);
  std::uint64_t outside = 0;
  // Fills in outside, which compareBurns takes, so the replay has to come first.
  BitGrid burned = replayBurns(record, reading, lit.height(), outside);
  CheckCounts counts = compareBurns(expected, burned, outside);
  CategoryPicture difference = drawDifference(lit, expected, burned);
  writePicture(difference, stem + ".diff.png", kDifferenceColours, request, artwork.path);
  print(reportLine("Artwork", artwork.path + ", " + std::to_string(lit.width()) + " x " + std::to_string(lit.height()) +
                                  " pixels") +
        checkText(counts) +
        reportLine("Difference",
                   pictureText(stem + ".diff.png", difference.width(), difference.height(), difference.scale())));
  // What the header says of the picture, beside the artwork itself.
  if (header.width && header.height) {
    const std::string said = std::to_string(*header.width) + " x " + std::to_string(*header.height) + " pixels";
    // A header that disagrees only gives a warning; the status rests on the counts alone.
    print(*header.width == lit.width() && *header.height == lit.height()
              ? reportLine("Header's picture", said + ", as the artwork")
              : "Warning: the header says " + said + ", the artwork has " + std::to_string(lit.width()) + " x " +
                    std::to_string(lit.height()) + "\n");
  }
  if (counts.passed()) {
    print(reportLine("Check", "passed: the program burns what the artwork shows"));
    return kPassed;
  }
  print(reportLine("Check", "failed: " + std::to_string(counts.extra + counts.missing) + " pixels differ"));
  return kMismatch;
}

// The framing program beside the program, when it is asked for.
void writeFrame(const BurnRecord& record, const GridReading& reading, const ProgramText& text, const std::string& stem,
                const Request& request, const std::optional<std::string>& imagePath) {
  const std::optional<Frame> frame = burnedArea(record, reading);
  // Burning nothing is no failure: no file is written and the run goes on.
  if (!frame) {
    print(reportLine("Frame", "none: the program burns nothing"));
    return;
  }
  const std::string path = stem + ".frame.nc";
  refuseOwnInputs(path, request, imagePath);
  const std::string program = frameProgram(*frame, text, request.framePower.value_or("S0"));
  std::FILE* file = std::fopen(path.c_str(), "wbe");
  const bool written = file && std::fwrite(program.data(), 1, program.size(), file) == program.size();
  // fclose runs whenever the file was opened, even after a short write, so the handle is released.
  // Its result counts too, since buffered bytes may fail to reach the disk only then.
  if (!file || std::fclose(file) != 0 || !written) throw Stop{kPictureFailed, "cannot write " + path};
  print(reportLine("Frame", path + ", X " + frameNumber(frame->minXMm) + " to " + frameNumber(frame->maxXMm) +
                                " mm, Y " + frameNumber(frame->minYMm) + " to " + frameNumber(frame->maxYMm) + " mm" +
                                (request.framePower ? ", at " + *request.framePower : ", laser off")));
}

// The machine the job time is worked out for: the listing named, else the
// assumed one, with the rates of the command line in place of its own.
struct Machine {
  MachineFigures figures = kAssumedMachine;
  std::string source = "assumed (no --machine)";
  // Filled from the listing, and empty with the assumed figures.
  std::vector<int> unlisted;
};

Machine machineOf(const Request& request) {
  Machine machine;
  if (request.machine) {
    try {
      MachineListing listing = readMachineListingFile(*request.machine);
      machine = {listing.figures, *request.machine, std::move(listing.unlisted)};
    } catch (const UnreadableListing& e) {
      // This message stands alone, while that of an UnusableListing gets the listing's path in
      // front.
      throw Stop{kUsageOrUnreadable, e.what()};
    } catch (const UnusableListing& e) {
      throw Stop{kUsageOrUnreadable, *request.machine + ": " + e.what()};
    }
  }
  // Comes after the listing, so that the command line wins. One number serves both axes: a rapid
  // rate of 6000 sets the X and the Y maximum to 6000.
  for (int axis : {kX, kY}) {
    if (request.rapidMmPerMin) machine.figures.maxRateMmPerMin[axis] = *request.rapidMmPerMin;
    if (request.accelerationMmPerS2) machine.figures.accelerationMmPerS2[axis] = *request.accelerationMmPerS2;
  }
  // The report then names the source as, for example, "assumed (no --machine), with --rapid".
  if (request.rapidMmPerMin || request.accelerationMmPerS2)
    machine.source += request.rapidMmPerMin && request.accelerationMmPerS2 ? ", with --rapid and --accel"
                      : request.rapidMmPerMin                              ? ", with --rapid"
                                                                           : ", with --accel";
  return machine;
}

// The machine and the artwork are settled before the program is read through, so a bad listing or
// image ends the run early. Preview and frame are written before the check, so they are there even
// when it fails.
int inspect(const Request& request) {
  const Machine machine = machineOf(request);
  ProgramFile file(request.program);
  std::optional<Artwork> artwork;
  if (request.image) artwork = loadCheckInputs(*request.image);
  const std::optional<std::string> imagePath = artwork ? std::optional<std::string>(artwork->path) : std::nullopt;

  FigureCounter figures;
  JobTimer timer(machine.figures);
  BurnRecord record;
  // The reader gets the addresses of the three sinks, so they must live as long as it is used;
  // their results are complete only once file.read has returned.
  ProgramReader reader({&figures, &timer, &record});
  ReadProgress progress(request.program, file.size(), stderr);
  ProgramText text;
  try {
    text = file.read(reader, [&progress](std::uint64_t done) { progress.update(done); });
  } catch (const MalformedProgram& e) {
    // Turned into a Stop to add the program's path and the status kMalformed.
    throw Stop{kMalformed, request.program + ": " + e.what()};
  }
  progress.finish();

  // Rows one after the other, or (trimmed, several passes) not.
  const std::vector<RowStep>& steps = figures.figures().rowSteps;
  PitchFinding pitch = figures.figures().plainRows(text.passComments) ? findPitch(steps) : findRowPitch(steps);
  // Empties the planner of the moves still queued, so it has to follow the last line of the
  // program.
  const JobTime time = timer.finish();
  print(summaryText(
      {request.program, text, figures.figures(), pitch, time, machine.figures, machine.source, machine.unlisted}));
  GridReading reading = chooseReading(artwork ? &*artwork : nullptr, pitch, record);

  const std::string stem = stemOf(request.program);
  std::optional<CategoryPicture> preview;
  // A pitch that is zero, negative, infinite or not a number gives no grid. drawPreview may return
  // nothing as well, and both cases end in the "none" line below.
  if (reading.pitchMm > 0 && std::isfinite(reading.pitchMm)) preview = drawPreview(record, reading);
  if (preview) {
    writePicture(*preview, stem + ".preview.png", kPreviewColours, request, imagePath);
    print(reportLine("Preview",
                     pictureText(stem + ".preview.png", preview->width(), preview->height(), preview->scale())));
  } else {
    print(reportLine("Preview", "none: no row is swept at a known pitch"));
  }
  if (request.frame) writeFrame(record, reading, text, stem, request, imagePath);
  // Without artwork there is nothing to compare, and having read the program is a pass.
  return artwork ? check(*artwork, record, reading, stem, request, readHeaderFacts(text.headerComments)) : kPassed;
}

// vemo-inspect --offset-test FILE: the test program of the reverse offset,
// with the texts and the pitch of Vemo.cfg, and what to look for in it.
int writeOffsetTest(const Request& request) {
  // Comes first, so that a bad listing stops the run before the test file is written.
  const Machine machine = machineOf(request);
  JobInputs job;
  if (!job.readSettings())
    throw Stop{kArtworkUnusable, "cannot read Vemo.cfg in the working folder, needed for the offset test"};
  if (auto bad = unusableSetting(job.settings()))
    throw Stop{kArtworkUnusable, "Vemo.cfg: the " + *bad + " is not usable"};
  const std::string& path = *request.offsetTest;
  // The test is made from Vemo.cfg, so its output must not replace that file, nor the options file
  // beside it.
  for (const char* settingsFile : {kSettingsFileName, kOptionsFileName})
    if (sameFile(path, settingsFile)) throw Stop{kPictureFailed, "will not write " + path + " over " + settingsFile};
  const OffsetTest test = offsetTest(job.settings());
  std::FILE* file = std::fopen(path.c_str(), "wbe");
  const bool written = file && std::fwrite(test.program.data(), 1, test.program.size(), file) == test.program.size();
  // The same rule as in writeFrame: opening, writing and closing must all succeed.
  if (!file || std::fclose(file) != 0 || !written) throw Stop{kPictureFailed, "cannot write " + path};

  // The job time is worked out from the text in memory that was just written, on the same machine
  // the report names.
  print(offsetTestText(path, test, job.settings()) + machineText(machine.source, machine.figures, machine.unlisted) +
        reportLine("Job time", jobTimeText(programTime(test.program, machine.figures))) + offsetReadingText());
  return kPassed;
}

}  // namespace

int runInspect(int argc, const char* const* argv) {
  try {
    const Request request = parseCommandLine(argc, argv);
    // Answered before any file is touched; with both asked for, the help is printed.
    if (request.help || request.version) {
      print(request.help ? kUsage : kVersion);
      return kPassed;
    }
    // Takes precedence over an inspection, which is then not run.
    if (request.offsetTest) return writeOffsetTest(request);
    return inspect(request);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "vemo-inspect: %s\n%s", e.what(), kUsage);
    return kUsageOrUnreadable;
  } catch (const Stop& stop) {
    // The usage text follows only where the Stop asks for it.
    std::fprintf(stderr, "vemo-inspect: %s\n%s", stop.message.c_str(), stop.showUsage ? kUsage : "");
    return stop.status;
  } catch (const UnreadableProgram& e) {
    std::fprintf(stderr, "vemo-inspect: %s\n", e.what());
    return kUsageOrUnreadable;
  } catch (const std::bad_alloc&) {
    // A fixed text, so that no string has to be built when memory has run out.
    std::fputs("vemo-inspect: out of memory\n", stderr);
    return kOutOfMemory;
  }
}

}  // namespace vemo::inspect
