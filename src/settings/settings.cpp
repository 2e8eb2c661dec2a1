#include "settings/settings.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "numtext/numtext.h"

namespace vemo {

int SettingsLineReader::nextByte() {
  if (overran_) return EOF;
  const int c = std::getc(file_);
  if (c == EOF) return EOF;
  if (bytesLeft_ == 0) {
    overran_ = true;
    return EOF;
  }
  --bytesLeft_;
  return c;
}

std::string SettingsLineReader::readLine() {
  std::string line;
  int c;
  while ((c = nextByte()) != EOF) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    line.push_back(static_cast<char>(c));
  }
  // A CR that is the very last byte of the file ends the line, too.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string SettingsLineReader::readSettingLine() {
  for (;;) {
    std::string line = readLine();
    if (line.empty() || line.front() != '\'') return line;
  }
}

float toSettingFloat(double value) { return static_cast<float>(value); }

std::int8_t toCompensationLines(double value) {
  double rounded = std::nearbyint(value);  // the default mode rounds half to even
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return 0;
  auto lowByte = static_cast<std::uint8_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(rounded)));
  return static_cast<std::int8_t>(lowByte);
}

std::optional<Settings> readSettingsFile(const char* path) {
  // Without waiting: opening a FIFO that has no writer would wait for ever.
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat info;
  // A folder holds no lines; a FIFO or a device may never end.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(::fdopen(fd, "rb"), &std::fclose);
  if (!file) {
    ::close(fd);
    return std::nullopt;
  }
  SettingsLineReader reader(file.get());
  auto number = [&reader] { return parseNumber(reader.readSettingLine()); };
  Settings settings;
  settings.sourceFolder = reader.readSettingLine();
  settings.destinationFolder = reader.readSettingLine();
  settings.dpi = toSettingFloat(number());
  settings.overscanMm = toSettingFloat(number());
  settings.xCompensationMm = toSettingFloat(number());
  settings.yCompensationLines = toCompensationLines(number());
  settings.laserModeCommand = reader.readSettingLine();
  settings.powerCommand = reader.readSettingLine();
  settings.speedCommand = reader.readSettingLine();
  if (reader.overran()) return std::nullopt;
  return settings;
}

}  // namespace vemo
