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

 private:
  std::string readLine();
  int nextByte();
  std::FILE* file_;
  std::size_t bytesLeft_;
  bool overran_ = false;
};

// The number conversions of the settings: a 32-bit float rounded to nearest,
// and the row count rounded half to even and cut to its low 8 bits (0 when
// the value is outside the 32-bit integer range or not a number).
float toSettingFloat(double value);
std::int8_t toCompensationLines(double value);

// Reads the settings file at `path`; nothing when it cannot be opened, is
// not a regular file (a folder, a FIFO, a device) or its nine value lines
// do not end within kMostSettingsFileBytes.
std::optional<Settings> readSettingsFile(const char* path);

}  // namespace vemo
