// Running the built converter in a scratch folder, and files for it.
#pragma once

#include <string>
#include <vector>

namespace vemo::testing {

// A fresh folder under the system's temporary folder, removed with its
// contents at the end of the test.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

struct RunResult {
  std::string out;  // standard output, bytes as written
  std::string err;  // standard error
  int status = -1;  // exit status, or 128 + signal number
};

// Runs the converter with `args` in `workDir`, standard input from
// /dev/null. `beforeExec` runs in the child just before the program starts;
// `environment` holds NAME=VALUE entries added to the program's environment.
RunResult runVemo(const std::string& workDir, const std::vector<std::string>& args,
                  void (*beforeExec)() = nullptr, const std::vector<std::string>& environment = {});

// The settings file of the lines given, each ended by a line feed.
std::string settingsText(const std::vector<std::string>& lines);

}  // namespace vemo::testing
