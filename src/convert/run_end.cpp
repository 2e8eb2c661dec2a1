#include "convert/run_end.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert/console.h"
#include "system/files.h"
#include "system/quiet_output.h"
#include "system/signal_hold.h"

namespace vemo {
namespace {

// The line of the file check on the machine program, as reports show it.
constexpr int kOutputCheckLine = 145;

[[noreturn]] void endProcess(int status) {
  restoreTerminal();
  std::exit(status);
}

// Writes the abort report of a runtime error and ends with its number as
// the exit status; `line` is that of the file check, 0 for none.
[[noreturn]] void runFailure(int error, const char* message, int line) {
  const SignalHold oneReport(SignalHold::kInterrupt);
  char report[160];
  int size =
      line > 0 ? std::snprintf(report, sizeof report,
                               "\nAborting due to runtime error %d (%s) at line %d of Vemo()\n\n", error, message, line)
               : std::snprintf(report, sizeof report, "\nAborting due to runtime error %d (%s)\n\n", error, message);
  writeAll(realStandardError(), report, static_cast<std::size_t>(size));
  endProcess(error);
}

// What the system's loader writes when a library the program needs cannot
// be loaded, with its status.
[[noreturn]] void loaderFailure(std::string_view reason) {
  const std::string report = "vemo: error while loading shared libraries: " + std::string(reason) + "\n";
  writeAll(realStandardError(), report.data(), report.size());
  endProcess(127);
}

// An option's key in quotes, as the file writes it; of a key longer than
// any line a console shows, its start and its length.
std::string quotedKey(std::string_view key) {
  constexpr std::size_t kLongestShown = 80;
  if (key.size() <= kLongestShown) return "\"" + std::string(key) + "\"";
  return "\"" + std::string(key.substr(0, kLongestShown)) + "\"... (" + std::to_string(key.size()) + " bytes)";
}

// Prints the message with its cause on standard error, waits for a key and
// ends the run: a script sees that no program came of it.
[[noreturn]] void stopWithMessage(std::string_view message, std::string_view cause) {
  consoleLine(message);
  standardErrorLine(cause);
  waitForKey();
  endProcess(kStoppedStatus);
}

}  // namespace

void standardErrorLine(std::string_view text) {
  std::string line = "vemo: ";
  line.append(text).push_back('\n');
  writeAll(realStandardError(), line.data(), line.size());
}

void stopRun(RunStop stop, std::string_view detail, std::string_view cause) {
  const std::string option = quotedKey(detail);
  switch (stop) {
    case RunStop::kFilenameMissing:
      stopWithMessage("PCB filename missing!", cause);
    case RunStop::kSettingsUnreadable:
      stopWithMessage("Could not read Vemo.cfg!", cause);
    case RunStop::kInvalidImageFolder:
      stopWithMessage("Invalid image folder in Vemo.cfg!", cause);
    case RunStop::kInvalidOutputFolder:
      stopWithMessage("Invalid output folder in Vemo.cfg!", cause);
    case RunStop::kInvalidDpi:
      stopWithMessage("Invalid DPI in Vemo.cfg!", cause);
    case RunStop::kInvalidOverscan:
      stopWithMessage("Invalid overscan in Vemo.cfg!", cause);
    case RunStop::kInvalidXCompensation:
      stopWithMessage("Invalid X compensation in Vemo.cfg!", cause);
    case RunStop::kImageFormatUnknown:
      stopWithMessage("Image format unknown", cause);
    case RunStop::kImageUnreadable:
      stopWithMessage("Failed to read in the image", cause);
    case RunStop::kOutputWouldOverwriteImage:
      stopWithMessage("Output file would overwrite the image!", cause);
    case RunStop::kOptionsUnreadable:
      stopWithMessage("Could not read VemoOptions.cfg!", cause);
    case RunStop::kNoPictureResolution:
      stopWithMessage("No resolution to take from the picture!", cause);
    case RunStop::kUnknownOption:
      stopWithMessage("Unknown option " + option + " in VemoOptions.cfg!", cause);
    case RunStop::kInvalidOption:
      stopWithMessage("Invalid " + option + " in VemoOptions.cfg!", cause);
    case RunStop::kRepeatedOption:
      stopWithMessage("Option " + option + " given twice in VemoOptions.cfg!", cause);
    case RunStop::kOutputNotCreatable:
      standardErrorLine(cause);
      runFailure(2, "file not found", kOutputCheckLine);
    case RunStop::kOutputWriteFailed:
      runFailure(3, "file I/O error", kOutputCheckLine);
    case RunStop::kOutOfMemory:
      runFailure(4, "out of memory", 0);
    case RunStop::kImageLibraryMissing:
      loaderFailure(detail);
  }
  std::abort();  // every stop is listed above
}

}  // namespace vemo
