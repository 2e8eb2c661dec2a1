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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s CONVERTER WORK_FOLDER SECONDS [SEED]\n", argv[0]);
    return 2;
  }
  const std::string converter = fs::absolute(argv[1]).string();
  const fs::path work = fs::absolute(argv[2]);
  const auto duration = std::chrono::seconds(std::atol(argv[3]));
  const std::uint64_t seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : std::random_device{}();
  std::mt19937_64 random(seed);
  std::printf("image mutation: seed %llu, %lld s\n", static_cast<unsigned long long>(seed),
              static_cast<long long>(duration.count()));

  const std::vector<Fixture> fixtures = makeFixtures();
  const fs::path findings = work / "findings";
  fs::create_directories(findings);
  long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
  std::vector<Slot> slots(static_cast<std::size_t>(std::clamp(cores / 2, 1L, 4L)));
  for (std::size_t i = 0; i < slots.size(); ++i) {
    slots[i].folder = work / ("slot-" + std::to_string(i));
    fs::remove_all(slots[i].folder);
    fs::create_directories(slots[i].folder);
    writeAll(slots[i].folder / "Vemo.cfg", "\n\n254\n1\n0.05\n1\nM4\nS1\nF1\n");
  }

  std::map<std::string, long> outcomes;
  std::map<std::string, long> runsOf;
  long runs = 0, found = 0, refusedAllocations = 0;
  const auto end = Clock::now() + duration;
  auto busy = [&] { return std::any_of(slots.begin(), slots.end(), [](const Slot& s) { return s.pid > 0; }); };

  while (Clock::now() < end || busy()) {
    for (Slot& slot : slots) {
      if (slot.pid > 0 || Clock::now() >= end) continue;
      for (const auto& entry : fs::directory_iterator(slot.folder))
        if (entry.path().filename() != "Vemo.cfg") fs::remove_all(entry.path());
      slot.fixture = &fixtures[random() % fixtures.size()];
      slot.image = "board." + slot.fixture->extension;
      writeAll(slot.folder / slot.image, mutate(slot.fixture->bytes, random));
      slot.started = Clock::now();
      slot.pid = ::fork();
      if (slot.pid == 0) {
        if (::chdir(slot.folder.c_str()) != 0) ::_exit(126);
        int in = ::open("/dev/null", O_RDONLY);
        int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(in, 0), ::dup2(out, 1), ::dup2(err, 2);
        // Reports go to files: the converter sends standard error away
        // while the library loads. Allocations beyond 2 GB fail as they
        // would on a machine without the memory.
        ::setenv("ASAN_OPTIONS", "log_path=sanitizer:allocator_may_return_null=1:max_allocation_size_mb=2048", 1);
        ::setenv("UBSAN_OPTIONS", "log_path=sanitizer:print_stacktrace=1:halt_on_error=1", 1);
        ::execl(converter.c_str(), converter.c_str(), slot.image.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
      }
    }

    int status = 0;
    pid_t ended = ::waitpid(-1, &status, WNOHANG);
    if (ended <= 0) {
      for (Slot& slot : slots)
        if (slot.pid > 0 && Clock::now() - slot.started > std::chrono::seconds(60)) ::kill(slot.pid, SIGKILL);
      ::usleep(5000);  // a run takes some tens of milliseconds at the least
      continue;
    }
    auto slot = std::find_if(slots.begin(), slots.end(), [ended](const Slot& s) { return s.pid == ended; });
    if (slot == slots.end()) continue;
    slot->pid = -1;
    ++runs;
    ++runsOf[slot->fixture->name];
    const std::string out = readAll(slot->folder / "out.txt");
    const std::string err = readAll(slot->folder / "err.txt");
    std::string report = sanitizerReport(*slot);
    // An allocation over the limit only warns, and the library goes on as
    // with no memory to be had: that is the run working as it should.
    if (report.find("ERROR:") == std::string::npos && report.find("runtime error") == std::string::npos &&
        report.find("failed to allocate") != std::string::npos) {
      ++refusedAllocations;
      report.clear();
    }
    std::string outcome;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && err.empty() && report.empty())
      for (const char* ending : kEndings)
        if (out.ends_with(ending)) outcome = std::string(ending, std::strlen(ending) - 2);
    if (!outcome.empty()) {
      ++outcomes[outcome];
      continue;
    }
    ++found;
    const fs::path kept = findings / (std::to_string(found) + "-" + slot->fixture->name);
    fs::create_directories(kept);
    fs::copy_file(slot->folder / slot->image, kept / slot->image, fs::copy_options::overwrite_existing);
    writeAll(kept / "out.txt", out);
    writeAll(kept / "err.txt", err + report);
    const std::string how = WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                                              : "signal " + std::to_string(WTERMSIG(status));
    std::printf("FINDING %ld (%s, %s): kept in %s\n", found, slot->fixture->name.c_str(), how.c_str(), kept.c_str());
    std::istringstream lines(err + report);
    int shown = 0;
    for (std::string line; std::getline(lines, line) && shown < 12;)
      if (line.find("ERROR") != std::string::npos || line.find("runtime error") != std::string::npos ||
          line.starts_with("    #"))
        std::printf("  %s\n", line.c_str()), ++shown;
  }

  std::printf("image mutation: %ld runs of the converter", runs);
  for (const auto& [name, count] : runsOf) std::printf(", %s %ld", name.c_str(), count);
  std::printf("\noutcomes:");
  for (const auto& [name, count] : outcomes) std::printf(" \"%s\" %ld;", name.c_str(), count);
  std::printf(" findings %ld\n", found);
  std::printf("runs in which an allocation over 2 GB was refused: %ld\n", refusedAllocations);
  return found == 0 ? 0 : 1;
}
