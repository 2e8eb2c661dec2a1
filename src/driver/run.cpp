/*
 * Runs one conversion from start to end: settings and options are read and checked, the picture
 * becomes a one-bit raster, and the program is written from that. A stage that fails leaves
 * through stopRun, and the code after such a call counts on it not coming back. The column tables
 * link two stages: loading starts them as soon as the width is known, and writing uses them.
 */
#include "driver/run.h"

#include <new>
#include <optional>
#include <string>

#include "driver/console.h"
#include "driver/paths.h"
#include "driver/reports.h"
#include "driver/run_end.h"
#include "driver/signals.h"
#include "engrave/column_tables.h"
#include "engrave/files.h"
#include "engrave/image_library.h"
#include "engrave/image_reader.h"
#include "engrave/output_file.h"
#include "engrave/scan_writer.h"
#include "engrave/settings_check.h"
#include "settings/options.h"
#include "settings/settings.h"

namespace vemo {
namespace {

Settings loadSettings() {
  consoleLine("Reading parameters file Vemo.cfg");
  std::optional<Settings> settings = readSettingsFile(kSettingsFileName);
  if (!settings) stopRun(RunStop::kSettingsUnreadable);
  // The optional holds a value here only because stopRun does not return.
  return *settings;
}

// VemoOptions.cfg, when the working folder has one.
Options loadOptions() {
  std::optional<OptionsReading> reading = readOptionsFile(kOptionsFileName);
  // No reading at all gives the default options, and the console line about the file is left out.
  if (!reading) return {};
  consoleLine("Reading options file VemoOptions.cfg");
  if (const std::optional<OptionsProblem>& problem = reading->problem) {
    // The cases need no break: each one ends in stopRun, so none runs on into the next.
    switch (problem->kind) {
      case OptionsProblem::kUnreadable:
        stopRun(RunStop::kOptionsUnreadable);
      case OptionsProblem::kUnknownKey:
        stopRun(RunStop::kUnknownOption, problem->key);
      case OptionsProblem::kBadValue:
        stopRun(RunStop::kInvalidOption, problem->key);
      case OptionsProblem::kRepeatedKey:
        stopRun(RunStop::kRepeatedOption, problem->key);
    }
  }
  return reading->options;
}


// Settings that would read or write another file than the one named, or
// put infinite or not-a-number coordinates into the program, stop the run
// before anything is loaded or written.
void refuseUnusable(std::optional<UnusableSetting> unusable) {
  if (!unusable) return;
  switch (*unusable) {
    case UnusableSetting::kImageFolder:
      stopRun(RunStop::kInvalidImageFolder);
    case UnusableSetting::kOutputFolder:
      stopRun(RunStop::kInvalidOutputFolder);
    case UnusableSetting::kDpi:
      stopRun(RunStop::kInvalidDpi);
    case UnusableSetting::kOverscan:
      stopRun(RunStop::kInvalidOverscan);
    case UnusableSetting::kXCompensation:
      stopRun(RunStop::kInvalidXCompensation);
  }
}

// The column tables are made while the rows are read.
BinaryRaster loadBinaryRaster(const std::string& imagePath, const Settings& settings, const Options& options,
                              ColumnTablesAhead& tables) {
  // The callback passes the width on while the read is still going, so tables must outlive this
  // call; the caller owns it.
  RasterReading reading = readBinaryRaster(imagePath, writerMemory(settings, options),
                                           [&tables](std::uint32_t width) { tables.start(width); });
  if (reading.outcome == RasterReading::kFormatUnknown) stopRun(RunStop::kImageFormatUnknown);
  if (reading.outcome == RasterReading::kUnreadable) stopRun(RunStop::kImageUnreadable);
  if (reading.outcome == RasterReading::kLibraryMissing) stopRun(RunStop::kImageLibraryMissing, imageLibraryFailure());
  // Printed ahead of the geometry check, so the report appears even when that check stops the run.
  printImageReport(reading.raster, settings);
  prepareRaster(reading.raster, options);
  // Separate from the check in runStages, since this one needs the picture's width and height,
  // which are known only after the read.
  refuseUnusable(findUnusableGeometry(settings, reading.raster.width(), reading.raster.height()));
  // A plain return would not move a member out of a local object, so the move is spelled out.
  return std::move(reading.raster);
}

void writeProgram(const BinaryRaster& raster, const Settings& settings, const Options& options,
                  ColumnTablesAhead& tables, const RunPaths& paths) {
  consoleLine("Converting to G-code");
  // Creating the program would empty the picture it is made from.
  if (sameFile(paths.imagePath, paths.outputPath)) stopRun(RunStop::kOutputWouldOverwriteImage);
  OutputFile program;
  if (!program.create(paths.outputPath)) stopRun(RunStop::kOutputNotCreatable);
  writeMachineProgram(raster, settings, options, tables, program);
  // The call above hands back no result, so a failed write is noticed here, when the file is
  // finished.
  if (!program.finish()) stopRun(RunStop::kOutputWriteFailed);
}

int runStages(int argc, const char* const* argv) {
  clearConsole();
  consoleLine("PCB raster to G-code converter");
  consoleLine("");
  const std::string argumentText = joinArguments(argc, argv);
  // Tested before the settings are loaded, so a start without a file name ends before any file is
  // read.
  if (argumentText.empty()) stopRun(RunStop::kFilenameMissing);

  const Settings settings = loadSettings();
  const Options options = loadOptions();
  const RunPaths paths = formPaths(argumentText, settings);
  // Both reports come before the check, so the values in use are on the console when one of them
  // is refused.
  printSettingsReport(paths, settings);
  printOptionsReport(options);
  refuseUnusable(findUnusableSetting(settings));

  // Made before the load because the load's callback starts it. Being declared after settings and
  // options, it is also destroyed before them.
  ColumnTablesAhead tables(settings, options);
  BinaryRaster raster = loadBinaryRaster(paths.imagePath, settings, options, tables);
  writeProgram(raster, settings, options, tables, paths);
  consoleLine("Conversion done!");
  consoleLine("");
  // Frees the picture before the key wait, which can last as long as the user likes.
  raster.release();
  consoleLine("Press any key to exit");
  waitForKey();
  return 0;
}

}  // namespace

// The handlers go in before the first stage so that they cover all of them. Only std::bad_alloc is
// turned into a run stop here; another exception would pass through. No return follows the catch,
// as stopRun does not come back.
int runConverter(int argc, const char* const* argv) {
  installSignalHandlers();
  try {
    return runStages(argc, argv);
  } catch (const std::bad_alloc&) {
    // An open program file was removed on the way out: it is incomplete.
    stopRun(RunStop::kOutOfMemory);
  }
}

}  // namespace vemo
