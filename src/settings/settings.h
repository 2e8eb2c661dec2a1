// Vemo.cfg: nine values, one a line, known only by their order. Lines that
// begin with an apostrophe are comments; every other line, empty or not, is
// the next value.
#pragma once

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

// Reads the value lines of an open settings file, skipping comments. Past
// the end of the file every line reads as the empty string.
class SettingsLineReader {
 public:
  explicit SettingsLineReader(std::FILE* file) : file_(file) {}
  std::string readSettingLine();

 private:
  std::string readLine();
  std::FILE* file_;
};

// The number conversions of the settings: a 32-bit float rounded to nearest,
// and the row count rounded half to even and cut to its low 8 bits (0 when
// the value is outside the 32-bit integer range or not a number).
float toSettingFloat(double value);
std::int8_t toCompensationLines(double value);

// Reads the settings file at `path`; nothing when it cannot be opened or is
// not a file that can be read (a folder, for example).
std::optional<Settings> readSettingsFile(const char* path);

}  // namespace vemo
