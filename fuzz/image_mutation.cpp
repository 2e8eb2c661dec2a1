// Damaged pictures through the whole converter. Pictures of each kind are
// made by the image library, then mutated at random (bits flipped, bytes
// set to telling values, the file cut, bytes inserted, removed or
// repeated), and each one is converted by the sanitized converter. Every
// run must end with one of the image stage's messages or a completed
// conversion, with status 0 and nothing on standard error. Anything else (a
// signal, a sanitizer report, a run that does not end) is kept in the
// findings folder with its output, and fails the run.
//
//   image_mutation CONVERTER WORK_FOLDER SECONDS [SEED]
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/images.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Fixture {
  std::string name, extension, bytes;
};

std::vector<Fixture> makeFixtures() {
  std::vector<Fixture> fixtures;
  for (const vemo::testing::PictureKind& k : vemo::testing::pictureKinds()) {
    std::string bytes = vemo::testing::encodedPicture(k.format, k.bitsPerPixel, k.flags, 37, 23);
    if (bytes.empty()) {
      std::fprintf(stderr, "cannot make the %s fixture\n", k.name);
      std::exit(2);
    }
    fixtures.push_back({k.name, k.extension, bytes});
  }
  return fixtures;
}

std::string mutate(std::string bytes, std::mt19937_64& random) {
  auto below = [&random](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random() % n); };
  static const std::uint32_t kTelling[] = {0,          1,          2,          0x7F,   0x80,     0xFF,
                                           0x100,      0x7FFF,     0x8000,     0xFFFF, 0x10000,  0x7FFFFFFF,
                                           0x80000000, 0xFFFFFFFF, 0xFFFFFFFE, 200000, 65536 * 3};
  for (std::size_t count = 1 + below(4); count > 0 && !bytes.empty(); --count) {
    const std::size_t at = below(bytes.size());
    switch (below(8)) {
      case 0:
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << below(8)));
        break;
      case 1:
        bytes[at] = static_cast<char>(random());
        break;
      case 2: {  // a telling value, 1, 2 or 4 bytes wide, either byte order
        const std::uint32_t value = kTelling[below(std::size(kTelling))];
        const std::size_t width = std::size_t{1} << below(3);
        const bool big = below(2);
        for (std::size_t i = 0; i < width && at + i < bytes.size(); ++i)
          bytes[at + i] = static_cast<char>(value >> (8 * (big ? width - 1 - i : i)));
        break;
      }
      case 3:
        bytes.resize(at);
        break;
      case 4:
        bytes.insert(at, std::string(1 + below(64), static_cast<char>(random())));
        break;
      case 5:
        bytes.erase(at, 1 + below(64));
        break;
      case 6: {  // a stretch repeated
        const std::size_t length = 1 + below(std::min<std::size_t>(256, bytes.size() - at));
        bytes.insert(at, bytes.substr(at, length));
        break;
      }
      default: {  // random bytes over a stretch
        const std::size_t end = std::min(bytes.size(), at + 1 + below(16));
        for (std::size_t i = at; i < end; ++i) bytes[i] = static_cast<char>(random());
        break;
      }
    }
  }
  return bytes;
}

std::string readAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void writeAll(const fs::path& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
}

struct Slot {
  fs::path folder;
  pid_t pid = -1;
  Clock::time_point started;
  const Fixture* fixture = nullptr;
  std::string image;
};

const char* const kEndings[] = {"Failed to read in the image\r\n", "Image format unknown\r\n",
                                "Press any key to exit\r\n"};

// The sanitizer's report, where a failed run left one.
std::string sanitizerReport(const Slot& slot) {
  std::string report;
  for (const auto& entry : fs::directory_iterator(slot.folder))
    if (entry.path().filename().string().starts_with("sanitizer.")) report += readAll(entry.path());
  return report;
}

struct Options {
  std::string converter;
  fs::path work;
  std::chrono::seconds duration;
  std::uint64_t seed;
};

// The converter's run in a slot: the mutated picture it reads and what it
// made of it.
struct Outcome {
  std::string out, err, report;
  int status;
};

class MutationRun {
 public:
  explicit MutationRun(const Options& options)
      : options_(options), random_(options.seed), fixtures_(makeFixtures()), findings_(options.work / "findings") {
    fs::create_directories(findings_);
    long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    slots_.resize(static_cast<std::size_t>(std::clamp(cores / 2, 1L, 4L)));
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      slots_[i].folder = options.work / ("slot-" + std::to_string(i));
      fs::remove_all(slots_[i].folder);
      fs::create_directories(slots_[i].folder);
      writeAll(slots_[i].folder / "Vemo.cfg", "\n\n254\n1\n0.05\n1\nM4\nS1\nF1\n");
    }
  }

  // Keeps every slot busy until the time is up, then waits for the last runs.
  void run() {
    const auto end = Clock::now() + options_.duration;
    while (Clock::now() < end || busy()) {
      if (Clock::now() < end)
        for (Slot& slot : slots_)
          if (slot.pid <= 0) start(slot);
      int status = 0;
      pid_t ended = ::waitpid(-1, &status, WNOHANG);
      if (ended <= 0) {
        killOverdue();
        ::usleep(5000);  // a run takes some tens of milliseconds at the least
        continue;
      }
      auto slot = std::find_if(slots_.begin(), slots_.end(), [ended](const Slot& s) { return s.pid == ended; });
      if (slot != slots_.end()) collect(*slot, status);
    }
  }

  int summary() const {
    std::printf("image mutation: %ld runs of the converter", runs_);
    for (const auto& [name, count] : runsOf_) std::printf(", %s %ld", name.c_str(), count);
    std::printf("\noutcomes:");
    for (const auto& [name, count] : outcomes_) std::printf(" \"%s\" %ld;", name.c_str(), count);
    std::printf(" findings %ld\n", found_);
    std::printf("runs in which an allocation over 2 GB was refused: %ld\n", refusedAllocations_);
    return found_ == 0 ? 0 : 1;
  }

 private:
  bool busy() const {
    return std::any_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.pid > 0; });
  }

  void start(Slot& slot) {
    for (const auto& entry : fs::directory_iterator(slot.folder))
      if (entry.path().filename() != "Vemo.cfg") fs::remove_all(entry.path());
    slot.fixture = &fixtures_[random_() % fixtures_.size()];
    slot.image = "board." + slot.fixture->extension;
    writeAll(slot.folder / slot.image, mutate(slot.fixture->bytes, random_));
    slot.started = Clock::now();
    slot.pid = ::fork();
    if (slot.pid == 0) runConverter(slot);
  }

  [[noreturn]] void runConverter(const Slot& slot) const {
    if (::chdir(slot.folder.c_str()) != 0) ::_exit(126);
    int in = ::open("/dev/null", O_RDONLY);
    int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(in, 0), ::dup2(out, 1), ::dup2(err, 2);
    // Reports go to files: the converter sends standard error away while
    // the library loads. Allocations beyond 2 GB fail as they would on a
    // machine without the memory.
    ::setenv("ASAN_OPTIONS", "log_path=sanitizer:allocator_may_return_null=1:max_allocation_size_mb=2048", 1);
    ::setenv("UBSAN_OPTIONS", "log_path=sanitizer:print_stacktrace=1:halt_on_error=1", 1);
    ::execl(options_.converter.c_str(), options_.converter.c_str(), slot.image.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }

  void killOverdue() {
    for (Slot& slot : slots_)
      if (slot.pid > 0 && Clock::now() - slot.started > std::chrono::seconds(60)) ::kill(slot.pid, SIGKILL);
  }

  void collect(Slot& slot, int status) {
    slot.pid = -1;
    ++runs_;
    ++runsOf_[slot.fixture->name];
    Outcome outcome{readAll(slot.folder / "out.txt"), readAll(slot.folder / "err.txt"), sanitizerReport(slot), status};
    // An allocation over the limit only warns, and the library goes on as
    // with no memory to be had: that is the run working as it should.
    if (outcome.report.find("ERROR:") == std::string::npos &&
        outcome.report.find("runtime error") == std::string::npos &&
        outcome.report.find("failed to allocate") != std::string::npos) {
      ++refusedAllocations_;
      outcome.report.clear();
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && outcome.err.empty() && outcome.report.empty())
      for (const char* ending : kEndings)
        if (outcome.out.ends_with(ending)) {
          ++outcomes_[std::string(ending, std::strlen(ending) - 2)];
          return;
        }
    keepFinding(slot, outcome);
  }

  void keepFinding(const Slot& slot, const Outcome& outcome) {
    ++found_;
    const fs::path kept = findings_ / (std::to_string(found_) + "-" + slot.fixture->name);
    fs::create_directories(kept);
    fs::copy_file(slot.folder / slot.image, kept / slot.image, fs::copy_options::overwrite_existing);
    writeAll(kept / "out.txt", outcome.out);
    writeAll(kept / "err.txt", outcome.err + outcome.report);
    const std::string how = WIFEXITED(outcome.status) ? "status " + std::to_string(WEXITSTATUS(outcome.status))
                                                      : "signal " + std::to_string(WTERMSIG(outcome.status));
    std::printf("FINDING %ld (%s, %s): kept in %s\n", found_, slot.fixture->name.c_str(), how.c_str(), kept.c_str());
    std::istringstream lines(outcome.err + outcome.report);
    int shown = 0;
    for (std::string line; std::getline(lines, line) && shown < 12;)
      if (line.find("ERROR") != std::string::npos || line.find("runtime error") != std::string::npos ||
          line.starts_with("    #"))
        std::printf("  %s\n", line.c_str()), ++shown;
  }

  const Options options_;
  std::mt19937_64 random_;
  const std::vector<Fixture> fixtures_;
  const fs::path findings_;
  std::vector<Slot> slots_;
  std::map<std::string, long> outcomes_, runsOf_;
  long runs_ = 0, found_ = 0, refusedAllocations_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s CONVERTER WORK_FOLDER SECONDS [SEED]\n", argv[0]);
    return 2;
  }
  const Options options{fs::absolute(argv[1]).string(), fs::absolute(argv[2]), std::chrono::seconds(std::atol(argv[3])),
                        argc > 4 ? std::strtoull(argv[4], nullptr, 10) : std::random_device{}()};
  std::printf("image mutation: seed %llu, %lld s\n", static_cast<unsigned long long>(options.seed),
              static_cast<long long>(options.duration.count()));
  MutationRun mutation(options);
  mutation.run();
  return mutation.summary();
}
