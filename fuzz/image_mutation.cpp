// Damaged pictures through the whole converter. Pictures of each kind are
// made by the image library, and files of the formats whose readers used to
// run away or decode what was not there (PNM, TGA raw and run-length, SGI,
// PCX, XBM, XPM, GIF) by the picture makers; they are mutated at random
// (bits flipped, bytes set to telling values, the file cut, bytes inserted,
// removed or repeated), and each one is converted by the sanitized
// converter. Every run must end within 20 s with one of the image stage's
// messages, status 1 and its cause on standard error, or a completed
// conversion, status 0 and nothing but warnings on standard error. Anything else (a signal, a sanitizer report, a run
// that takes longer) is kept in the findings folder with its output, and fails the run.
//
// A mutated PNG or BMP is also read, in a child process with the same time
// bound, by the format's rows reader and by the library path: a file that
// one of them reads and the other refuses, or that they read to other
// rasters, is a finding too (a BMP that the rows reader leaves to the
// library is not: it takes only the plain layouts).
//
// One report is not a finding: a reader that the image stage stops at
// damage keeps what it had taken, which the converter leaves to the end of
// its run. The converter tells the leak checker so; a refused picture whose
// report still holds only leaks of memory the image library took is
// counted apart.
//
//   image_mutation CONVERTER WORK_FOLDER SECONDS [SEED]
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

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

#include "picture/image_library.h"
#include "support/bmp_builder.h"
#include "support/images.h"
#include "support/picture_makers.h"
#include "support/png_builder.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A run, or a comparison of the readers, that takes longer is a finding.
constexpr auto kTimeBound = std::chrono::seconds(20);

struct Fixture {
  std::string name, extension, bytes;
  FREE_IMAGE_FORMAT rowsReader;  // PNG or BMP: its mutations are compared between the readers too
};

// Files of the picture makers, by format and name. (The run-length TGA files
// stay: the image stage walks their packets before the library decodes them,
// which keeps the library's decoder from the stale buffers it crashes on.)
const std::pair<FREE_IMAGE_FORMAT, const char*> kMadeFixtures[] = {
    {FIF_PGMRAW, "PGM_P5_max255_35x9"},
    {FIF_PGMRAW, "PGM_P5_max65535_35x9"},
    {FIF_PGM, "PGM_P2_max255_35x9"},
    {FIF_PBM, "PBM_P1_35x9"},
    {FIF_PBMRAW, "PBM_P4_35x9"},
    {FIF_PPM, "PPM_P3_35x9"},
    {FIF_PPMRAW, "PPM_P6_35x9"},
    {FIF_TARGA, "TARGA_24bit_35x9_plain"},
    {FIF_TARGA, "TARGA_type1_bottomup_35x9"},
    {FIF_TARGA, "TARGA_24bit_35x9_rle"},
    {FIF_TARGA, "TARGA_8bit_35x9_rle"},
    {FIF_TARGA, "TARGA_type11_topdown_35x9"},
    {FIF_SGI, "SGI_1channels_35x9_verbatim"},
    {FIF_SGI, "SGI_3channels_35x9_rle"},
    {FIF_PCX, "PCX_1bit_35x9_rle"},
    {FIF_PCX, "PCX_8bit_35x9_rle"},
    {FIF_PCX, "PCX_24bit_35x9_rle"},
    {FIF_XBM, "XBM_style0_35x9"},
    {FIF_XPM, "XPM_2chars_35x9"},
    {FIF_GIF, "GIF_plain_87a_35x9"},
    {FIF_GIF, "GIF_interlaced_89a_35x9"},
    {FIF_BMP, "BMP_bitfields565_35x9"},
    {FIF_BMP, "BMP_topdown_24bit_35x9"},
};

std::vector<Fixture> makeFixtures() {
  std::vector<Fixture> fixtures;
  for (const vemo::testing::PictureKind& k : vemo::testing::pictureKinds()) {
    std::string bytes = vemo::testing::encodedPicture(k.format, k.bitsPerPixel, k.flags, 37, 23);
    if (bytes.empty()) {
      std::fprintf(stderr, "cannot make the %s fixture\n", k.name);
      std::exit(2);
    }
    fixtures.push_back(
        {k.name, k.extension, bytes, k.format == FIF_PNG || k.format == FIF_BMP ? k.format : FIF_UNKNOWN});
  }
  for (const auto& [format, name] : kMadeFixtures) {
    const std::vector<vemo::testing::MadePicture> made = vemo::testing::madePictures(format);
    const auto picture =
        std::find_if(made.begin(), made.end(), [name = name](const auto& p) { return p.name == name; });
    if (picture == made.end()) {
      std::fprintf(stderr, "cannot make the %s fixture\n", name);
      std::exit(2);
    }
    fixtures.push_back({picture->name, picture->extension, picture->bytes, format == FIF_BMP ? FIF_BMP : FIF_UNKNOWN});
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
  enum Phase { kIdle, kConverting, kComparing };
  fs::path folder;
  pid_t pid = -1;
  Phase phase = kIdle;
  Clock::time_point started;
  bool overdue = false;  // killed for taking longer than the bound
  const Fixture* fixture = nullptr;
  std::string image;
};

struct Ending {
  const char* console;  // the console's last line
  const char* name;
  int status;
};
const Ending kEndings[] = {{"Failed to read in the image\r\n", "refused", 1},
                           {"Image format unknown\r\n", "format unknown", 1},
                           {"Press any key to exit\r\n", "converted", 0}};

// What standard error may hold: for a stop, its one line naming the
// picture and the cause; for a conversion, warnings alone.
bool expectedErrors(const std::string& err, const Ending& ending, const std::string& image) {
  if (ending.status == 0) {
    std::size_t at = 0;
    for (std::size_t end; (end = err.find('\n', at)) != std::string::npos; at = end + 1)
      if (err.compare(at, 15, "vemo: warning: ") != 0) return false;
    return at == err.size();
  }
  const std::string prefix = "vemo: " + image + ": ";
  return err.starts_with(prefix) && err.find('\n') == err.size() - 1;
}

// The sanitizer's report, where a failed run left one.
std::string sanitizerReport(const Slot& slot) {
  std::string report;
  for (const auto& entry : fs::directory_iterator(slot.folder))
    if (entry.path().filename().string().starts_with("sanitizer.")) report += readAll(entry.path());
  return report;
}

// A leak checker's report of nothing but memory that the image library took
// (the caller of the allocation, frame 1, lies in the library), and no
// other sanitizer's report.
bool onlyLibraryLeaks(const std::string& report) {
  if (report.find("ERROR: LeakSanitizer") == std::string::npos || report.find("runtime error") != std::string::npos)
    return false;
  std::istringstream lines(report);
  bool any = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("ERROR:") != std::string::npos && line.find("LeakSanitizer") == std::string::npos) return false;
    if (line.starts_with("    #1 ")) {
      if (line.find("libfreeimage.so") == std::string::npos) return false;
      any = true;
    }
  }
  return any;
}

// The file claims more pixels than a comparison should fill (the library
// fills a picture's memory before it decodes a row); libpng reads no file
// whose first chunk is not IHDR.
bool claimsTooMuch(FREE_IMAGE_FORMAT format, const std::string& png) {
  if (format == FIF_BMP) {  // sides of 16 bits in the OS/2 header (12 bytes), else of 32
    if (png.size() < 26) return false;
    const bool os2 = png[14] == 12 && png[15] == 0 && png[16] == 0 && png[17] == 0;
    std::int64_t sides[2];
    for (int i = 0; i < 2; ++i) {
      std::int32_t side = 0;
      std::memcpy(&side, png.data() + 18 + (os2 ? 2 : 4) * i, os2 ? 2 : 4);
      sides[i] = side < 0 ? -std::int64_t{side} : side;
    }
    return sides[0] * sides[1] > (1 << 22);
  }
  if (png.size() < 24 || png.compare(12, 4, "IHDR") != 0) return false;
  const auto at = [&png](std::size_t i) {
    return std::uint64_t{static_cast<unsigned char>(png[i])} << 24 |
           std::uint64_t{static_cast<unsigned char>(png[i + 1])} << 16 |
           std::uint64_t{static_cast<unsigned char>(png[i + 2])} << 8 | static_cast<unsigned char>(png[i + 3]);
  };
  return at(16) * at(20) > (1u << 22);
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
          if (slot.phase == Slot::kIdle) start(slot);
      int status = 0;
      pid_t ended = ::waitpid(-1, &status, WNOHANG);
      if (ended <= 0) {
        killOverdue();
        ::usleep(5000);  // a run takes some tens of milliseconds at the least
        continue;
      }
      auto slot = std::find_if(slots_.begin(), slots_.end(), [ended](const Slot& s) { return s.pid == ended; });
      if (slot == slots_.end()) continue;
      slot->pid = -1;
      if (slot->phase == Slot::kConverting)
        collect(*slot, status);
      else
        collectComparison(*slot, status);
    }
  }

  int summary() const {
    std::printf("image mutation: %ld runs of the converter\n", runs_);
    for (const auto& [name, outcomes] : outcomesOf_) {
      long runs = 0;
      std::string counts;
      for (const auto& [outcome, count] : outcomes)
        runs += count, counts += ", " + outcome + " " + std::to_string(count);
      std::printf("  %s: %ld runs%s\n", name.c_str(), runs, counts.c_str());
    }
    std::printf("PNG and BMP rows readers against the library: %ld files compared;", compared_);
    for (const auto& [verdict, count] : verdicts_) std::printf(" %s %ld;", verdict.c_str(), count);
    std::printf("\nrefused runs whose stopped reader's memory the leak checker reported (not findings): %ld\n",
                stoppedReaderLeaks_);
    std::printf("runs in which an allocation over 2 GB was refused: %ld\n", refusedAllocations_);
    std::printf("findings %ld (%ld of them past %lld s)\n", found_, late_, static_cast<long long>(kTimeBound.count()));
    return found_ == 0 ? 0 : 1;
  }

 private:
  bool busy() const {
    return std::any_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.phase != Slot::kIdle; });
  }

  void start(Slot& slot) {
    for (const auto& entry : fs::directory_iterator(slot.folder))
      if (entry.path().filename() != "Vemo.cfg") fs::remove_all(entry.path());
    slot.fixture = &fixtures_[random_() % fixtures_.size()];
    slot.image = "board." + slot.fixture->extension;
    writeAll(slot.folder / slot.image, mutate(slot.fixture->bytes, random_));
    launch(slot, Slot::kConverting);
  }

  void launch(Slot& slot, Slot::Phase phase) {
    slot.phase = phase;
    slot.overdue = false;
    slot.started = Clock::now();
    std::fflush(nullptr);  // nothing of ours left for a child to write again
    slot.pid = ::fork();
    if (slot.pid == 0) phase == Slot::kConverting ? runConverter(slot) : compareReaders(slot);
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

  // In the child: both readers of the format on the slot's picture, the
  // verdict to verdict.txt; standard output and error, a sanitizer's
  // report among them, to compare.txt. The child ends through the exit handlers, so that
  // the leak checker looks at what the readers left.
  [[noreturn]] static void compareReaders(const Slot& slot) {
    if (::chdir(slot.folder.c_str()) != 0) ::_exit(126);
    const int log = ::open("compare.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(log, 1), ::dup2(log, 2);
    vemo::useImageLibrary();
    std::string verdict;
    if (slot.fixture->rowsReader == FIF_BMP) {
      using vemo::testing::BmpComparison;
      const BmpComparison comparison = vemo::testing::compareBmpReaders(slot.image.c_str());
      const char* names[] = {"BMP both read", "BMP library only", "differ"};
      verdict = names[comparison.verdict];
      if (comparison.verdict == BmpComparison::kDiffer) verdict += ": " + comparison.difference;
    } else {
      using vemo::testing::ReaderComparison;
      const ReaderComparison comparison = vemo::testing::compareReaders(slot.image.c_str());
      const char* names[] = {"both read", "both refuse", "library only", "differ"};
      verdict = names[comparison.verdict];
      if (comparison.verdict == ReaderComparison::kDiffer) verdict += ": " + comparison.difference;
    }
    writeAll("verdict.txt", verdict);
    std::exit(0);
  }

  void killOverdue() {
    for (Slot& slot : slots_)
      if (slot.pid > 0 && !slot.overdue && Clock::now() - slot.started > kTimeBound) {
        slot.overdue = true;
        ::kill(slot.pid, SIGKILL);
      }
  }

  void collect(Slot& slot, int status) {
    ++runs_;
    Outcome outcome{readAll(slot.folder / "out.txt"), readAll(slot.folder / "err.txt"), sanitizerReport(slot), status};
    std::map<std::string, long>& outcomes = outcomesOf_[slot.fixture->name];
    if (slot.overdue) {
      ++outcomes["finding"];
      return keepFinding(slot, outcome, "ran past " + std::to_string(kTimeBound.count()) + " s");
    }
    // An allocation over the limit only warns, and the library goes on as
    // with no memory to be had: that is the run working as it should.
    if (outcome.report.find("ERROR:") == std::string::npos &&
        outcome.report.find("runtime error") == std::string::npos &&
        outcome.report.find("failed to allocate") != std::string::npos) {
      ++refusedAllocations_;
      outcome.report.clear();
    }
    const bool refused = outcome.out.ends_with(kEndings[0].console);
    if (refused && expectedErrors(outcome.err, kEndings[0], slot.image) && onlyLibraryLeaks(outcome.report) &&
        WIFEXITED(status)) {
      ++stoppedReaderLeaks_;
      ++outcomes["refused, stopped reader's memory reported"];
      return next(slot);
    }
    if (WIFEXITED(status) && outcome.report.empty())
      for (const Ending& ending : kEndings)
        if (outcome.out.ends_with(ending.console) && WEXITSTATUS(status) == ending.status &&
            expectedErrors(outcome.err, ending, slot.image)) {
          ++outcomes[ending.name];
          return next(slot);
        }
    const std::string how = WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                                              : "signal " + std::to_string(WTERMSIG(status));
    ++outcomes["finding"];
    keepFinding(slot, outcome, how);
  }

  // After the converter's run: the readers compared, where the picture is
  // one of the PNG or BMP fixtures.
  void next(Slot& slot) {
    const FREE_IMAGE_FORMAT format = slot.fixture->rowsReader;
    if (format != FIF_UNKNOWN && !claimsTooMuch(format, readAll(slot.folder / slot.image)))
      launch(slot, Slot::kComparing);
    else
      slot.phase = Slot::kIdle;
  }

  void collectComparison(Slot& slot, int status) {
    ++compared_;
    const std::string verdict = readAll(slot.folder / "verdict.txt");
    const std::string log = readAll(slot.folder / "compare.txt");
    Outcome outcome{verdict, log, "", status};
    std::string trouble;
    if (slot.overdue)
      trouble = "the readers ran past " + std::to_string(kTimeBound.count()) + " s";
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !log.empty() || verdict.empty())
      trouble = "the readers' comparison failed";
    else if (verdict.starts_with("differ"))
      trouble = "the readers differ";
    ++verdicts_[trouble.empty() ? verdict : "findings"];
    if (!trouble.empty()) return keepFinding(slot, outcome, trouble);
    slot.phase = Slot::kIdle;
  }

  void keepFinding(Slot& slot, const Outcome& outcome, const std::string& how) {
    slot.phase = Slot::kIdle;
    ++found_;
    if (slot.overdue) ++late_;
    const fs::path kept = findings_ / (std::to_string(found_) + "-" + slot.fixture->name);
    fs::create_directories(kept);
    fs::copy_file(slot.folder / slot.image, kept / slot.image, fs::copy_options::overwrite_existing);
    writeAll(kept / "out.txt", outcome.out);
    writeAll(kept / "err.txt", outcome.err + outcome.report);
    std::printf("FINDING %ld (%s, %s): kept in %s\n", found_, slot.fixture->name.c_str(), how.c_str(), kept.c_str());
    if (outcome.out.starts_with("differ")) std::printf("  %s\n", outcome.out.c_str());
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
  std::map<std::string, std::map<std::string, long>> outcomesOf_;
  std::map<std::string, long> verdicts_;
  long runs_ = 0, found_ = 0, late_ = 0, refusedAllocations_ = 0, stoppedReaderLeaks_ = 0, compared_ = 0;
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
