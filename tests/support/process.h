// Running the built converter in a scratch folder, and files for it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <set>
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
// The names in a folder (not "." and ".."), hidden ones included.
std::set<std::string> namesIn(const std::string& folder);
// Whether files without a name can be made in `folder` (O_TMPFILE): where
// they cannot, the converter builds its program under a hidden name.
bool unnamedFilesWork(const std::string& folder);
// The size of the file that the process has open for writing in `folder`,
// named or not (a program being built); 0 when there is none.
std::uint64_t openProgramBytes(pid_t pid, const std::string& folder);
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

struct RunResult {
  std::string out;        // standard output, bytes as written
  std::string err;        // standard error
  int status = -1;        // exit status, or 128 + signal number
  long peakMemoryKb = 0;  // the most memory the program held at once (resident)
};

// Runs the converter with `args` in `workDir`, standard input from
// /dev/null. `beforeExec` runs in the child just before the program starts;
// `environment` holds NAME=VALUE entries added to the program's environment.
RunResult runVemo(const std::string& workDir, const std::vector<std::string>& args, void (*beforeExec)() = nullptr,
                  const std::vector<std::string>& environment = {});
// The same for any program.
RunResult runProgram(const char* binary, const std::string& workDir, const std::vector<std::string>& args,
                     void (*beforeExec)() = nullptr, const std::vector<std::string>& environment = {});

// The converter started in `workDir` and left to run: standard input from
// /dev/null, standard output and error to files of their own (a pipe whose
// reader has gone when `closedConsole`); `beforeExec` and `environment` as
// for runVemo.
class BackgroundRun {
 public:
  BackgroundRun(const std::string& workDir, const std::vector<std::string>& args, bool closedConsole = false,
                void (*beforeExec)() = nullptr, const std::vector<std::string>& environment = {});
  // Kills the converter if it still runs.
  ~BackgroundRun();
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  pid_t pid() const { return pid_; }
  // Waits until the program being built in `folder` holds at least `bytes`
  // bytes, then stops the converter (SIGSTOP) where it is; false when the
  // converter ended first or two minutes passed.
  bool stopWhenWritten(const std::string& folder, std::uint64_t bytes);
  void signal(int signalNumber) const;
  // Lets a stopped converter go on.
  void resume() const;
  // Waits for the end; gives what the converter wrote and its status.
  RunResult finish();

 private:
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  RunResult result_;
};

struct TimedRun {
  RunResult run;
  double seconds;
};

// The converter run with `args` in `workDir` as by BackgroundRun, killed
// when it takes longer than `limit`; how long it took.
TimedRun runVemoWithin(const std::string& workDir, const std::vector<std::string>& args, std::chrono::seconds limit);

// The settings file of the lines given, each ended by a line feed.
std::string settingsText(const std::vector<std::string>& lines);

}  // namespace vemo::testing
