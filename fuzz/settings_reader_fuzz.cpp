// The settings reader on any file: the value lines it gives must be the
// file's lines less their line ends (LF, or CR LF, or a CR as the very last
// byte), with comment lines left out and empty lines past the end; and the
// whole settings file, read from a path, must give those lines' values
// (a file within its bound always reads).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "numtext/numtext.h"
#include "settings/settings.h"

namespace {

constexpr std::size_t kLinesRead = 12;  // the nine values and a few past them

std::vector<std::string> expectedLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size() && lines.size() < kLinesRead) {
    std::size_t end = text.find('\n', start);
    const bool last = end == std::string_view::npos;
    std::string line(text.substr(start, last ? std::string_view::npos : end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() != '\'') lines.push_back(line);
    if (last) break;
    start = end + 1;
  }
  lines.resize(kLinesRead);  // past the end, every line reads as empty
  return lines;
}

[[noreturn]] void fail(const char* what, std::size_t index, const std::string& got, const std::string& expected) {
  std::fprintf(stderr, "%s %zu: got \"%s\", expected \"%s\"\n", what, index, got.c_str(), expected.c_str());
  std::abort();
}

bool sameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> expected = expectedLines(text);

  // A file of the input's bytes, in memory.
  int fd = ::memfd_create("settings", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
  ::lseek(fd, 0, SEEK_SET);

  std::FILE* file = ::fdopen(::dup(fd), "rb");
  if (!file) std::abort();
  vemo::SettingsLineReader reader(file, size);
  for (std::size_t i = 0; i < kLinesRead; ++i) {
    std::string line = reader.readSettingLine();
    if (line != expected[i]) fail("value line", i, line, expected[i]);
  }
  std::fclose(file);

  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  std::optional<vemo::Settings> settings = vemo::readSettingsFile(path.c_str());
  ::close(fd);
  // Only a file past the bound may be refused (its nine values may end
  // beyond it).
  if (!settings) {
    if (size <= vemo::kMostSettingsFileBytes) std::abort();
    return 0;
  }
  auto number = [&](std::size_t i) { return vemo::parseNumber(expected[i]); };
  if (settings->sourceFolder != expected[0]) fail("source folder", 0, settings->sourceFolder, expected[0]);
  if (settings->destinationFolder != expected[1])
    fail("destination folder", 1, settings->destinationFolder, expected[1]);
  if (!sameFloat(settings->dpi, vemo::toSettingFloat(number(2))) ||
      !sameFloat(settings->overscanMm, vemo::toSettingFloat(number(3))) ||
      !sameFloat(settings->xCompensationMm, vemo::toSettingFloat(number(4))) ||
      settings->yCompensationLines != vemo::toCompensationLines(number(5)))
    fail("a number", 2, "", "");
  if (settings->laserModeCommand != expected[6]) fail("laser mode", 6, settings->laserModeCommand, expected[6]);
  if (settings->powerCommand != expected[7]) fail("power", 7, settings->powerCommand, expected[7]);
  if (settings->speedCommand != expected[8]) fail("speed", 8, settings->speedCommand, expected[8]);
  return 0;
}
