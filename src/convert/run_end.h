// Every way a run can stop early, and what each shows and returns.
//
// The stages below the run report what went wrong; the run decides here,
// in one place, which message the console shows or which abort report goes
// to standard error, and with which exit status the run ends.
#pragma once

#include <string_view>

namespace vemo {

enum class RunStop {
  // Stops with a message on the console, its cause on standard error, a key
  // wait and status 1.
  kFilenameMissing,
  kSettingsUnreadable,
  kInvalidImageFolder,
  kInvalidOutputFolder,
  kInvalidDpi,
  kInvalidOverscan,
  kInvalidXCompensation,
  kImageFormatUnknown,
  kImageUnreadable,
  kOutputWouldOverwriteImage,
  kOptionsUnreadable,
  kNoPictureResolution,  // dpi = picture, and the picture records none to take
  // The same, naming the key of VemoOptions.cfg.
  kUnknownOption,
  kInvalidOption,
  kRepeatedOption,
  // Aborts with a report on standard error and no key wait.
  kOutputNotCreatable,  // error 2, "file not found", after its cause
  kOutputWriteFailed,   // error 3, "file I/O error"
  kOutOfMemory,         // error 4
  // The loader's report on standard error (`detail`: its reason) and
  // status 127, as when a library the program names is missing.
  kImageLibraryMissing,
};

// `detail`: the option's key as VemoOptions.cfg writes it, or the
// loader's reason. `cause`: the file and the exact cause, for the line
// "vemo: <cause>" on standard error.
[[noreturn]] void stopRun(RunStop stop, std::string_view detail = {}, std::string_view cause = {});

// Writes "vemo: <text>" as a line of standard error.
void standardErrorLine(std::string_view text);

// The exit status of a stop with a console message.
inline constexpr int kStoppedStatus = 1;

// The abort report and status of the keyboard interrupt, which the
// interrupt's signal handler writes itself.
inline constexpr std::string_view kInterruptReport = "\nAborting due to runtime error 9 (\"interrupted\" signal)\n\n";
inline constexpr int kInterruptStatus = 9;

}  // namespace vemo
