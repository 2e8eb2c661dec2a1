// Vemo.cfg: nine values, one a line, known only by their order. Lines that
// begin with an apostrophe are comments; every other line, empty or not, is
// the next value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace vemo {

struct Settings {
  std::string sourceFolder;
  std::string destinationFolder;
  float dpi = 0;
  float overscanMm = 0;
  float xCompensationMm = 0;
  std::int8_t yCompensationLines = 0;
  std::string laserModeCommand;
  std::string powerCommand;
  std::string speedCommand;
};

inline constexpr const char* kSettingsFileName = "Vemo.cfg";

// The most a settings file is read: a settings file takes a few hundred
// bytes, and a file that runs on for ever (a link to /dev/zero) must not
// take the memory. Vemo.cfg's nine value lines must end within it (what
// follows them is never read), VemoOptions.cfg must fit in it whole.
inline constexpr std::size_t kMostSettingsFileBytes = 64 * 1024;

// Reads the value lines of an open settings file, skipping comments. Past
// the end of the file every line reads as the empty string. Reads at most
// `mostBytes` bytes: past them, overran() is true and lines read empty.
class SettingsLineReader {
 public:
  explicit SettingsLineReader(std::FILE* file, std::size_t mostBytes = kMostSettingsFileBytes)
      : file_(file), bytesLeft_(mostBytes) {}
  std::string readSettingLine();
  bool overran() const { return overran_; }
  // The file's line (from 1, comments counted) that the last value line
  // stood on; 0 when it lay past the end of the file.
  std::uint32_t lastLineNumber() const { return lastLine_; }

 private:
  std::string readLine();
  int nextByte();
  std::FILE* file_;
  std::size_t bytesLeft_;
  bool overran_ = false;
  std::uint32_t lines_ = 0;
  std::uint32_t lastLine_ = 0;
};

// Why a settings file could not be read.
struct FileProblem {
  enum Kind {
    kNone,
    kSystem,      // opening or reading it failed: `error` is the system's error number
    kNotRegular,  // a FIFO, a device or a socket
    kTooLong,     // what is read of it does not end within kMostSettingsFileBytes
  };
  Kind kind = kNone;
  int error = 0;
};

// The nine values in file order, for messages that name them.
enum class SettingValue {
  kSourceFolder,
  kDestinationFolder,
  kDpi,
  kOverscan,
  kXCompensation,
  kYCompensation,
  kLaserMode,
  kPower,
  kSpeed
};
inline constexpr int kSettingValueCount = 9;

// A settings file as read: the settings, and where each value stood.
struct SettingsFile {
  Settings settings;
  // The file's line of each value, 0 past the end of the file, and the
  // value line's text.
  std::uint32_t lineNumbers[kSettingValueCount] = {};
  std::string texts[kSettingValueCount];

  std::uint32_t lineOf(SettingValue value) const { return lineNumbers[static_cast<int>(value)]; }
  const std::string& textOf(SettingValue value) const { return texts[static_cast<int>(value)]; }
};

struct SettingsReading {
  std::optional<SettingsFile> file;  // nothing when it cannot be read
  FileProblem problem;               // why not
};

// The number conversions of the settings: a 32-bit float rounded to nearest,
// and the row count rounded half to even and cut to its low 8 bits (0 when
// the value is outside the 32-bit integer range or not a number).
float toSettingFloat(double value);
std::int8_t toCompensationLines(double value);

// Reads the settings file at `path`: nothing, with the problem, when it
// cannot be opened, is not a regular file (a folder, a FIFO, a device) or
// its nine value lines do not end within kMostSettingsFileBytes.
SettingsReading readSettings(const char* path);
// The settings alone.
std::optional<Settings> readSettingsFile(const char* path);

}  // namespace vemo
