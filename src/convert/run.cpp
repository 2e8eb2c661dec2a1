/*
 * Takes one run through its stages: help, settings, options, picture, program, key wait. A stage
 * that fails calls stopRun, which does not return, so the code after it may rely on the stage
 * having succeeded. JobInputs carries the settings, options and picture between the stages, while
 * the raster is moved out of it once loaded. The output file is handed to the loading stage as
 * well as to the writing stage, so it can be open before the writing begins. Running out of memory
 * is caught around the stages as a whole.
 */
#include "convert/run.h"

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "convert/causes.h"
#include "convert/console.h"
#include "convert/help.h"
#include "convert/paths.h"
#include "convert/reports.h"
#include "convert/run_end.h"
#include "convert/signals.h"
#include "convert/warnings.h"
#include "gcode/program_header.h"
#include "gcode/program_pages_ahead.h"
#include "gcode/scan_writer.h"
#include "gcode/slot_texts.h"
#include "gcode/writer_memory.h"
#include "gcode/writing_ahead.h"
#include "job/job_inputs.h"
#include "numtext/numtext.h"
#include "picture/image_library.h"
#include "settings/options.h"
#include "settings/settings.h"
#include "system/files.h"
#include "system/output_file.h"

namespace vemo {
namespace {

void readSettings(JobInputs& job) {
  consoleLine("Reading parameters file Vemo.cfg");
  if (!job.readSettings()) stopRun(RunStop::kSettingsUnreadable, {}, settingsFileCause(job.settingsProblem()));
}

// VemoOptions.cfg, when the working folder has one.
void readOptions(JobInputs& job) {
  // Three outcomes: no file, which is silent and leaves the run to go on; a file that was read;
  // and a file with a problem, which is announced first and then stops the run below.
  const JobInputs::OptionsFile found = job.readOptions();
  if (found == JobInputs::OptionsFile::kNone) return;
  consoleLine("Reading options file VemoOptions.cfg");
  if (found == JobInputs::OptionsFile::kRead) return;
  const OptionsProblem& problem = job.optionsProblem();
  const std::string cause = optionsCause(problem);
  // The cases need no break, because stopRun does not return.
  switch (problem.kind) {
    case OptionsProblem::kUnreadable:
      stopRun(RunStop::kOptionsUnreadable, {}, cause);
    case OptionsProblem::kUnknownKey:
      stopRun(RunStop::kUnknownOption, problem.key, cause);
    case OptionsProblem::kBadValue:
      stopRun(RunStop::kInvalidOption, problem.key, cause);
    case OptionsProblem::kRepeatedKey:
      stopRun(RunStop::kRepeatedOption, problem.key, cause);
  }
}

// dpi = picture: the picture is read before the settings report, which
// shows its resolution. One that cannot be read stops the run where a
// picture always does.
void takeDpiOfPicture(JobInputs& job, const RunPaths& paths) {
  // Bound before the call and looked at after it, when the reading has been made.
  const RasterReading& reading = job.picture();
  switch (job.takeDpiOfPicture(paths.imagePath, writerMemory(job.settings(), job.options()))) {
    case JobInputs::PictureDpi::kTaken:
    // No message here: the run goes on to loadBinaryRaster, which reports the unreadable picture
    // with its cause.
    case JobInputs::PictureDpi::kUnreadable:
      return;
    // Covers two situations, told apart by whether a resolution is recorded: none at all, or one
    // that the message calls a value written when nothing was set.
    case JobInputs::PictureDpi::kNone:
      stopRun(RunStop::kNoPictureResolution, {},
              paths.imagePath + ": " +
                  (reading.recorded ? "records " + formatSingle(static_cast<float>(reading.recorded->xDpi())) +
                                          " dpi, which programs write when nothing was set"
                                    : std::string("records no resolution")) +
                  "; dpi = picture in VemoOptions.cfg needs the one it was drawn at");
    // Two differing values can only come from a recorded resolution, so it is read without the
    // test made above.
    case JobInputs::PictureDpi::kTwoDifferent:
      stopRun(RunStop::kNoPictureResolution, {},
              paths.imagePath + ": records " + formatSingle(static_cast<float>(reading.recorded->xDpi())) + " x " +
                  formatSingle(static_cast<float>(reading.recorded->yDpi())) +
                  " dpi; dpi = picture in VemoOptions.cfg needs one resolution both ways");
  }
}

// Settings that would read or write another file than the one named, or
// put infinite or not-a-number coordinates into the program, stop the run
// before anything is loaded or written.
void refuseUnusable(std::optional<UnusableSetting> unusable, const SettingsFile& file) {
  // Called twice in a run: on the settings alone before the picture is loaded, and again with what
  // checkAndTurnBoard finds once the picture is there.
  if (!unusable) return;
  const std::string cause = unusableSettingCause(*unusable, file);
  switch (*unusable) {
    case UnusableSetting::kImageFolder:
      stopRun(RunStop::kInvalidImageFolder, {}, cause);
    case UnusableSetting::kOutputFolder:
      stopRun(RunStop::kInvalidOutputFolder, {}, cause);
    case UnusableSetting::kDpi:
      stopRun(RunStop::kInvalidDpi, {}, cause);
    case UnusableSetting::kOverscan:
      stopRun(RunStop::kInvalidOverscan, {}, cause);
    case UnusableSetting::kXCompensation:
      stopRun(RunStop::kInvalidXCompensation, {}, cause);
  }
}

// Warnings do not stop the run. They go to standard error, where a line reads "vemo: warning: ..."
// because standardErrorLine puts its own prefix in front.
void warnAll(const std::vector<std::string>& warnings) {
  for (const std::string& warning : warnings) standardErrorLine("warning: " + warning);
}

// The column texts are made while the rows are read, and the program's
// pages where they can be.
BinaryRaster loadBinaryRaster(JobInputs& job, const RunPaths& paths, WritingAhead& tables, OutputFile& program) {
  const Settings& settings = job.settings();
  ProgramPagesAhead pages(settings, job.options(), program, paths.outputPath);
  // The callback passes the picture's width and height to the column texts and the pages, so that
  // both can start before readPicture returns.
  const bool read = job.readPicture(
      paths.imagePath, writerMemory(settings, job.options()),
      [&tables, &pages](std::uint32_t width, std::uint32_t height) {
        tables.start(width, height);
        pages.start(width, height);
      },
      pages.progress());
  // Ended before the result is looked at, so a failed reading also ends the pages before the run
  // stops.
  pages.end();
  if (!read) {
    const RasterReading& reading = job.picture();
    if (reading.outcome == RasterReading::kLibraryMissing)
      stopRun(RunStop::kImageLibraryMissing, imageLibraryFailure());
    stopRun(reading.outcome == RasterReading::kFormatUnknown ? RunStop::kImageFormatUnknown : RunStop::kImageUnreadable,
            {}, pictureCause(paths.imagePath, reading));
  }
  RasterReading& reading = job.picture();
  // Printed before checkAndTurnBoard works on the board, whereas the warnings below are formed
  // from the raster after it.
  printImageReport(reading.raster, settings);
  refuseUnusable(job.checkAndTurnBoard(), job.settingsFile());
  warnAll(pictureWarnings(paths.imagePath, reading.raster, reading.recorded, job.settingsFile(), job.options()));
  // Leaves the job's own raster moved from: later stages must use the returned one. The warnings
  // above still needed it in place.
  return std::move(reading.raster);
}

void writeProgram(const BinaryRaster& raster, const Settings& settings, const Options& options, WritingAhead& tables,
                  OutputFile& program, const RunPaths& paths, std::string_view head) {
  consoleLine("Converting to G-code");
  // Creating the program would empty the picture it is made from.
  if (sameFile(paths.imagePath, paths.outputPath))
    stopRun(RunStop::kOutputWouldOverwriteImage, {},
            paths.outputPath + ": is the picture " + paths.imagePath + " itself; writing the program would destroy it");
  // The program may be open already, since loadBinaryRaster gave it to ProgramPagesAhead; creating
  // it a second time is skipped then.
  if (!program.isOpen() && !program.create(paths.outputPath))
    stopRun(RunStop::kOutputNotCreatable, {}, programCause(paths.outputPath, program.createError()));
  writeMachineProgram(raster, settings, options, tables, program, head);
  // A false from finish() is where a failed write stops the run, with status 3.
  if (!program.finish()) stopRun(RunStop::kOutputWriteFailed);
}

int runStages(int argc, const char* const* argv) {
  // Comes before the console is cleared and before Vemo.cfg is read, so help works in a folder
  // without settings and ends without a key wait.
  if (const std::optional<std::string> help = helpAskedFor(argc, argv)) {
    consoleWrite(*help);
    return 0;
  }
  clearConsole();
  consoleLine("PCB raster to G-code converter");
  consoleLine("");
  const std::string argumentText = joinArguments(argc, argv);
  // Empty with no argument, and also when the only argument is an empty word.
  if (argumentText.empty())
    stopRun(RunStop::kFilenameMissing, {}, "no picture named: vemo IMAGE converts IMAGE (vemo --help tells more)");

  JobInputs job;
  readSettings(job);
  readOptions(job);
  const Settings& settings = job.settings();
  const Options& options = job.options();
  // Needs the folder settings, so it has to follow readSettings.
  const RunPaths paths = formPaths(argumentText, settings);
  // Has to come before the settings report and before the column texts are set up below, as both
  // work from the resolution.
  if (options.dpiOfPicture) takeDpiOfPicture(job, paths);
  printSettingsReport(paths, settings);
  printOptionsReport(options);
  refuseUnusable(job.unusableSetting(), job.settingsFile());
  warnAll(settingsWarnings(job.settingsFile()));

  WritingAhead tables(settings, options);
  // A local of this function, so that an exception destroys it on the way to the handler in
  // runConverter.
  OutputFile program;
  BinaryRaster raster = loadBinaryRaster(job, paths, tables, program);
  // Formed only now because it holds the picture's width and height.
  const std::string head =
      programHead(settings, options, {paths.imagePath, raster.width(), raster.height(), VEMO_VERSION});
  writeProgram(raster, settings, options, tables, program, paths, head);
  consoleLine("Conversion done!");
  consoleLine("");
  // The pixels are not needed once the program is finished, so they are given up before the wait.
  raster.release();
  // The rows' text memory goes back before the console waits, perhaps for
  // long; a run that ends at once leaves it to the process's end, which
  // gives it back far faster.
  if (keyWaitAhead()) releaseKeptSlotTexts();
  // Printed even when waitForKey() returns at once, as it does with redirected output.
  consoleLine("Press any key to exit");
  waitForKey();
  return 0;
}

}  // namespace

// Handlers are installed first, so that a signal in any stage finds them in place. Only
// std::bad_alloc is turned into a stop; it ends with status 4 and no key wait.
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
