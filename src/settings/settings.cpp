/*
 * Reads a settings file purely by position. readSettings opens the path, refuses what is not a
 * regular file, then pulls nine value lines in order through one SettingsLineReader, whose byte
 * budget and line count run on from call to call. A failed read or a spent budget looks like the
 * end of the file to the line reader, so both are checked once, after the ninth line, before a
 * result is returned.
 */
#include "settings/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "numtext/numtext.h"

namespace vemo {

int SettingsLineReader::nextByte() {
  if (overran_) return EOF;
  const int c = std::getc(file_);
  if (c == EOF) return EOF;
  // Checked only once a byte has come, so a file of exactly the allowed size meets its real end
  // and does not count as overrun.
  if (bytesLeft_ == 0) {
    overran_ = true;
    return EOF;
  }
  --bytesLeft_;
  return c;
}

std::string SettingsLineReader::readLine() {
  std::string line;
  int c = nextByte();
  // An empty line still brings its line feed, so an end at the first byte means no line at all:
  // number 0, and nothing counted.
  if (c == EOF) {
    lastLine_ = 0;
    return line;
  }
  lastLine_ = ++lines_;
  for (; c != EOF; c = nextByte()) {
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
    // Past the end readLine gives an empty line, so the loop also ends there.
    if (line.empty() || line.front() != '\'') return line;
  }
}

float toSettingFloat(double value) { return static_cast<float>(value); }

std::int8_t toCompensationLines(double value) {
  double rounded = std::nearbyint(value);  // the default mode rounds half to even
  // Negated so that NaN, which fails both comparisons, gives 0 and never reaches the integer cast.
  if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return 0;
  // 130 is the byte 0x82 and comes out as -126; 258 keeps its low byte, 2.
  auto lowByte = static_cast<std::uint8_t>(static_cast<std::uint32_t>(static_cast<std::int32_t>(rounded)));
  return static_cast<std::int8_t>(lowByte);
}

SettingsReading readSettings(const char* path) {
  // Without waiting: opening a FIFO that has no writer would wait for ever.
  int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return {std::nullopt, {FileProblem::kSystem, errno}};
  struct stat info;
  // A folder holds no lines; a FIFO or a device may never end.
  FileProblem problem;
  if (::fstat(fd, &info) != 0)
    problem = {FileProblem::kSystem, errno};
  else if (S_ISDIR(info.st_mode))
    problem = {FileProblem::kSystem, EISDIR};
  else if (!S_ISREG(info.st_mode))
    problem = {FileProblem::kNotRegular, 0};
  if (problem.kind != FileProblem::kNone) {
    ::close(fd);
    return {std::nullopt, problem};
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(::fdopen(fd, "rb"), &std::fclose);
  if (!file) {
    // Kept before close, which may set errno anew.
    const int error = errno;
    ::close(fd);
    return {std::nullopt, {FileProblem::kSystem, error}};
  }
  SettingsLineReader reader(file.get());
  SettingsFile read;
  auto line = [&reader, &read](SettingValue value) -> const std::string& {
    const int i = static_cast<int>(value);
    read.texts[i] = reader.readSettingLine();
    read.lineNumbers[i] = reader.lastLineNumber();
    return read.texts[i];
  };
  Settings& settings = read.settings;
  // line() hands out the next value line whichever value it names, so these calls must stay in
  // file order.
  settings.sourceFolder = line(SettingValue::kSourceFolder);
  settings.destinationFolder = line(SettingValue::kDestinationFolder);
  settings.dpi = toSettingFloat(parseNumber(line(SettingValue::kDpi)));
  settings.overscanMm = toSettingFloat(parseNumber(line(SettingValue::kOverscan)));
  settings.xCompensationMm = toSettingFloat(parseNumber(line(SettingValue::kXCompensation)));
  settings.yCompensationLines = toCompensationLines(parseNumber(line(SettingValue::kYCompensation)));
  settings.laserModeCommand = line(SettingValue::kLaserMode);
  settings.powerCommand = line(SettingValue::kPower);
  settings.speedCommand = line(SettingValue::kSpeed);
  if (std::ferror(file.get())) return {std::nullopt, {FileProblem::kSystem, EIO}};
  if (reader.overran()) return {std::nullopt, {FileProblem::kTooLong, 0}};
  return {std::move(read), {}};
}

std::optional<Settings> readSettingsFile(const char* path) {
  SettingsReading reading = readSettings(path);
  if (!reading.file) return std::nullopt;
  return std::move(reading.file->settings);
}

}  // namespace vemo
