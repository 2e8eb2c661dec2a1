// Damaged pictures in every format the image library reads. Valid files
// are read whole and with bytes after their end, to their exact one-bit
// raster; files cut short are refused, or read to exactly the whole file's
// raster (a cut that took only bytes the reader never uses); devices, FIFOs,
// folders and the shapes that once made readers run for ever are refused
// within seconds; the damage that no reader can notice is recorded as it
// is. Through the image stage, and through the built converter for one
// file of each format and for the shapes.
//
// The image stage is run in a child process that reports what it found. A
// reader stopped at damage keeps what it took, which the converter leaves
// to the end of its run: the tens of thousands of refused files here would
// otherwise end the test process with a leak report. The child is also
// given a time limit, and a crash in the library is a failure of the case
// instead of the end of the test program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <sstream>

#include "picture/image_reader.h"
#include "support/picture_makers.h"
#include "support/process.h"
#include "support/rasters.h"
#include "support/scan_reference.h"
#include "support/transcript.h"

namespace vemo::testing {
namespace {

using Clock = std::chrono::steady_clock;
using Rows = std::vector<std::string>;
using Lines = std::vector<std::string>;

// Generous for a sanitized build, within the test's time limit.
constexpr std::chrono::seconds kChildLimit{240};

struct ChildReport {
  Lines lines;          // what the child found, a line each
  std::string trouble;  // how it ended when it did not finish in time and whole
};

// Runs `work` in a child process and gives the lines it returns.
ChildReport inChild(const std::function<Lines()>& work) {
  int channel[2];
  if (::pipe2(channel, O_CLOEXEC) != 0) return {{}, "no pipe"};
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    std::string text;
    for (const std::string& line : work()) text += line + "\n";
    for (std::size_t at = 0; at < text.size();) {
      const ssize_t wrote = ::write(channel[1], text.data() + at, text.size() - at);
      if (wrote <= 0) ::_exit(3);
      at += static_cast<std::size_t>(wrote);
    }
    ::_exit(0);  // without exit handlers: no leak check of what stopped readers keep
  }
  ::close(channel[1]);
  std::string text;
  const auto deadline = Clock::now() + kChildLimit;
  bool late = false;
  for (char chunk[65536];;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd ready{channel[0], POLLIN, 0};
    if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) == 0) {
      late = true;
      ::kill(child, SIGKILL);
      break;
    }
    const ssize_t got = ::read(channel[0], chunk, sizeof chunk);
    if (got <= 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ChildReport report;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) report.lines.push_back(line);
  if (late)
    report.trouble = "still running after " + std::to_string(kChildLimit.count()) + " s";
  else if (WIFSIGNALED(status))
    report.trouble = "ended by signal " + std::to_string(WTERMSIG(status));
  else if (WEXITSTATUS(status) != 0)
    report.trouble = "ended with status " + std::to_string(WEXITSTATUS(status));
  return report;
}

Rows rowsOf(const BinaryRaster& raster) {
  Rows rows(raster.height(), std::string(raster.width(), '0'));
  for (std::uint32_t y = 0; y < raster.height(); ++y)
    for (std::uint32_t x = 0; x < raster.width(); ++x)
      if ((raster.line(y)[x / 8] >> (7 - x % 8)) & 1) rows[y][x] = '1';
  return rows;
}

std::string shown(const Rows& rows) {
  std::string text;
  for (const std::string& row : rows) text += (text.empty() ? "" : "/") + row;
  return text;
}

struct Reading {
  bool read = false;
  unsigned width = 0, height = 0;
  Rows rows;
  double milliseconds = 0;
};

Reading readPicture(const std::string& path) {
  const auto start = Clock::now();
  RasterReading reading = readBinaryRaster(path);
  Reading result;
  result.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (reading.outcome != RasterReading::kRead) return result;
  result.read = true;
  result.width = reading.raster.width(), result.height = reading.raster.height();
  result.rows = rowsOf(reading.raster);
  return result;
}

// What differs between a reading and the raster expected; "" for nothing.
std::string difference(const Reading& reading, const Rows& expected) {
  if (!reading.read) return "refused";
  if (reading.rows == expected) return "";
  return "read as " + shown(reading.rows) + ", not " + shown(expected);
}

// Bytes that stay the same on every machine and every run.
std::string noise(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(generator() & 0xFF);
  return out;
}

std::string formatName(const ::testing::TestParamInfo<MadeFormat>& info) { return info.param.name; }

// The first line of a child's report is its summary, the others what went
// wrong.
void expectOnlySummary(const ChildReport& report, const char* what) {
  ASSERT_EQ(report.trouble, "");
  ASSERT_FALSE(report.lines.empty());
  std::printf("%s\n", report.lines.front().c_str());
  EXPECT_EQ(Lines(report.lines.begin() + 1, report.lines.end()), Lines{}) << what;
}

// ---------------------------------------------------------------- valid files

Lines checkValidFiles(FREE_IMAGE_FORMAT format, const char* formatName) {
  const std::vector<MadePicture> pictures = madePictures(format);
  const struct {
    const char* name;
    std::string bytes;
  } trailers[] = {{"a NUL", std::string(1, '\0')},
                  {"a newline", "\n"},
                  {"16 random bytes", noise(16, 1)},
                  {"4096 random bytes", noise(4096, 2)}};
  ScratchDir dir;
  Lines problems;
  unsigned known = 0;
  for (const MadePicture& picture : pictures) {
    const std::string path = dir / ("picture." + picture.extension);
    writeFile(path, picture.bytes);
    const Reading whole = readPicture(path);
    if (!picture.lit.empty()) ++known;
    if (!whole.read || whole.width != picture.width || whole.height != picture.height) {
      problems.push_back(picture.name + " " + (whole.read ? "read to another size" : "refused"));
      continue;
    }
    if (const std::string wrong = picture.lit.empty() ? "" : difference(whole, picture.lit); !wrong.empty())
      problems.push_back(picture.name + " " + wrong);
    for (const auto& trailer : trailers) {
      writeFile(path, picture.bytes + trailer.bytes);
      if (const std::string wrong = difference(readPicture(path), whole.rows); !wrong.empty())
        problems.push_back(picture.name + " with " + trailer.name + " " + wrong);
    }
  }
  problems.insert(problems.begin(), std::string("valid ") + formatName + ": " + std::to_string(pictures.size()) +
                                        " files, " + std::to_string(known) + " of them with their raster known");
  return problems;
}

class ValidPictures : public ::testing::TestWithParam<MadeFormat> {};

TEST_P(ValidPictures, AreReadWholeAndWithBytesAfterTheirEnd) {
  expectOnlySummary(inChild([] { return checkValidFiles(GetParam().format, GetParam().name); }), "misread");
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, ValidPictures, ::testing::ValuesIn(madeFormats()), formatName);

// ---------------------------------------------------------------- files cut short

// Every byte of a small file; for larger ones the header's bytes, the last
// bytes and points spread over the rest.
std::set<std::size_t> cutPoints(std::size_t size) {
  std::set<std::size_t> points;
  if (size <= 640) {
    for (std::size_t p = 1; p < size; ++p) points.insert(p);
    return points;
  }
  const std::size_t spread = size > 100000 ? 24 : 96;
  for (std::size_t k = 1; k < spread; ++k) points.insert(size * k / spread);
  for (std::size_t p = 1; p <= 48; ++p) points.insert(p), points.insert(size - p);
  return points;
}

// The cut run-length TGA files are here too. The library itself crashes on
// some of them when it decodes them (it reads packets ahead and decodes the
// stale rest of its buffer); the image stage walks the packets first and
// refuses every such file before the library decodes it, which these cuts
// check.
Lines checkCutFiles(FREE_IMAGE_FORMAT format, const char* formatName) {
  const std::vector<MadePicture> pictures = madePictures(format);
  ScratchDir dir;
  Lines misread;
  unsigned cuts = 0, refused = 0, same = 0;
  double slowest = 0;
  for (const MadePicture& picture : pictures) {
    const std::string path = dir / ("picture." + picture.extension);
    writeFile(path, picture.bytes);
    const Reading whole = readPicture(path);
    if (!whole.read) {
      misread.push_back(picture.name + " refused whole");
      continue;
    }
    // From the longest cut down, each made by shortening the file.
    const std::set<std::size_t> points = cutPoints(picture.bytes.size());
    for (auto at = points.rbegin(); at != points.rend(); ++at) {
      std::filesystem::resize_file(path, *at);
      const Reading cut = readPicture(path);
      ++cuts;
      slowest = std::max(slowest, cut.milliseconds);
      if (!cut.read)
        ++refused;
      else if (cut.width == whole.width && cut.height == whole.height && cut.rows == whole.rows)
        ++same;
      else
        misread.push_back(picture.name + " cut to " + std::to_string(*at) + " bytes is read as another picture");
    }
  }
  char summary[200];
  std::snprintf(summary, sizeof summary, "cut %s: %zu files, %u cuts, %u refused, %u read the same, slowest %.1f ms",
                formatName, pictures.size(), cuts, refused, same, slowest);
  misread.insert(misread.begin(), summary);
  return misread;
}

class CutPictures : public ::testing::TestWithParam<MadeFormat> {};

TEST_P(CutPictures, AreRefusedOrReadAsTheWholeFile) {
  expectOnlySummary(inChild([] { return checkCutFiles(GetParam().format, GetParam().name); }), "cuts misread");
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, CutPictures, ::testing::ValuesIn(madeFormats()), formatName);

// ---------------------------------------------------------------- through the converter

const char kUnreadable[] = "Failed to read in the image";

std::string programName(const std::string& file) { return file.substr(0, file.rfind('.')) + ".nc"; }

TimedRun runWithin(const ScratchDir& dir, const std::string& file, std::chrono::seconds limit) {
  return runVemoWithin(dir.path(), {file}, limit);
}

std::string convertedConsole(const std::string& file, const MadePicture& picture) {
  return plainRunUpToImage(file, programName(file)) + "Image is " + std::to_string(picture.width) + " * " +
         std::to_string(picture.height) + " pixels\r\n";
}

// A board of every format converted whole, and cut where the image stage
// refuses it: the converter burns the picture's raster, or stops with its
// message and its cause, status 1 and no program.
class ConverterRuns : public ::testing::TestWithParam<MadeFormat> {};

TEST_P(ConverterRuns, BurnTheWholeFileAndStopAtTheCutOne) {
  const std::vector<MadePicture> pictures = madePictures(GetParam().format);
  ASSERT_FALSE(pictures.empty());
  const auto known =
      std::find_if(pictures.begin(), pictures.end(), [](const MadePicture& p) { return !p.lit.empty(); });
  const MadePicture& picture = known != pictures.end() ? *known : pictures.front();
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", settingsText(plainSettings()));
  const std::string file = "board." + picture.extension;
  writeFile(dir / file, picture.bytes);
  // Where the raster is not known, the image stage's reading of the whole
  // file stands for it.
  const Reading whole = picture.lit.empty() ? readPicture(dir / file) : Reading{true, 0, 0, picture.lit};
  ASSERT_TRUE(whole.read) << picture.name;
  const TimedRun converted = runWithin(dir, file, std::chrono::seconds(60));
  EXPECT_EQ(converted.run.status, 0) << picture.name;
  EXPECT_EQ(converted.run.err, "") << picture.name;
  EXPECT_TRUE(converted.run.out.starts_with(convertedConsole(file, picture))) << converted.run.out;
  EXPECT_TRUE(converted.run.out.ends_with(consoleLines(
      {"Image loaded successfully", "Converting to G-code", "Conversion done!", "", "Press any key to exit"})))
      << converted.run.out;
  EXPECT_EQ(readFile(dir / programName(file)), referenceProgram(rasterOf(whole.rows), plainSettingsRecord()))
      << picture.name;

  // Cut in half, or to a quarter, an eighth ... where the converter stops
  // (a Photo CD keeps its picture in its first half).
  TimedRun refused;
  std::size_t point = picture.bytes.size() / 2;
  for (; point > 0; point /= 2) {
    std::filesystem::remove(dir / programName(file));
    writeFile(dir / file, picture.bytes.substr(0, point));
    refused = runWithin(dir, file, std::chrono::seconds(60));
    if (!refused.run.out.starts_with(convertedConsole(file, picture))) break;
  }
  EXPECT_EQ(refused.run.status, 1) << picture.name << " cut to " << point;
  EXPECT_EQ(refused.run.err, "vemo: " + file + ": damaged or cut short\n") << picture.name << " cut to " << point;
  EXPECT_EQ(refused.run.out, plainRunUpToImage(file, programName(file)) + consoleLines({kUnreadable}))
      << picture.name << " cut to " << point;
  EXPECT_FALSE(fileExists(dir / programName(file))) << picture.name << " cut to " << point;
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, ConverterRuns, ::testing::ValuesIn(madeFormats()), formatName);

// ---------------------------------------------------------------- shapes that made readers run for ever

struct EndlessShape {
  const char* name;
  std::string file;
  // Makes the file; gives a descriptor to keep open during the run, or -1.
  std::function<int(const std::string& path)> make;
  const char* cause = "damaged or cut short";
  friend void PrintTo(const EndlessShape& c, std::ostream* os) { *os << c.name; }
};

std::function<int(const std::string&)> bytes(std::string content) {
  return [content](const std::string& path) { return writeFile(path, content), -1; };
}
int linkToZeros(const std::string& path) {
  if (::symlink("/dev/zero", path.c_str()) != 0) ADD_FAILURE() << "cannot link " << path;
  return -1;
}
int fifoWithoutWriter(const std::string& path) { return ::mkfifo(path.c_str(), 0600), -1; }
// A FIFO full of zeros whose writer never closes it: a reader would wait on
// it for ever.
int fifoOfZeros(const std::string& path) {
  ::mkfifo(path.c_str(), 0600);
  const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  const std::string zeros(4096, '\0');
  while (fd >= 0 && ::write(fd, zeros.data(), zeros.size()) > 0) {
  }
  return fd;
}
int folder(const std::string& path) { return std::filesystem::create_directory(path), -1; }

constexpr const char* kNotAFile = "not a regular file";

const EndlessShape kEndlessShapes[] = {
    // A header that claims 10,000 pixels, then one of them.
    {"PgmOf16Bytes", "board.pgm", bytes(std::string("P5\n100 100\n255\n\xff", 16))},
    // A header alone, 19 bytes claiming 900 million pixels.
    {"PgmHeaderClaiming30000By30000", "board.pgm", bytes("P5\n30000 30000\n255\n")},
    // Its reader looked for the next hex digit past the end for ever.
    {"XbmCutAfterItsFirstByte", "board.xbm",
     bytes("#define board_width 16\n#define board_height 16\nstatic char board_bits[] = {\n0xff,")},
    // Readers of these read /dev/zero for ever, or as a black picture.
    {"DevZeroNamedXbm", "board.xbm", linkToZeros, kNotAFile},
    {"DevZeroNamedXpm", "board.xpm", linkToZeros, kNotAFile},
    {"DevZeroNamedPict", "board.pict", linkToZeros, kNotAFile},
    {"DevZeroNamedKoala", "board.koa", linkToZeros, kNotAFile},
    {"DevZeroNamedPhotoCd", "board.pcd", linkToZeros, kNotAFile},
    {"FifoWithoutWriter", "board.xbm", fifoWithoutWriter, kNotAFile},
    {"FifoOfZerosThatNeverEnds", "board.pgm", fifoOfZeros, kNotAFile},
    {"FolderNamedXbm", "board.xbm", folder, kNotAFile},
};

class EndlessShapes : public ::testing::TestWithParam<EndlessShape> {};

TEST_P(EndlessShapes, AreRefusedWithinSeconds) {
  const EndlessShape& shape = GetParam();
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", settingsText(plainSettings()));
  const int keptOpen = shape.make(dir / shape.file);
  const TimedRun timed = runWithin(dir, shape.file, std::chrono::seconds(20));
  if (keptOpen >= 0) ::close(keptOpen);
  EXPECT_LT(timed.seconds, 5.0);  // generous for a sanitized build; a runaway reader takes for ever
  EXPECT_EQ(timed.run.status, 1);
  EXPECT_EQ(timed.run.err, "vemo: " + shape.file + ": " + shape.cause + "\n");
  EXPECT_EQ(timed.run.out, plainRunUpToImage(shape.file, programName(shape.file)) + consoleLines({kUnreadable}));
  EXPECT_FALSE(fileExists(dir / programName(shape.file)));
}

INSTANTIATE_TEST_SUITE_P(Shapes, EndlessShapes, ::testing::ValuesIn(kEndlessShapes),
                         [](const ::testing::TestParamInfo<EndlessShape>& info) { return info.param.name; });

// ---------------------------------------------------------------- tiny files that claim huge pictures

std::string le(std::uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
  return out;
}

// A BMP whose header claims `width` x `height` (negative: stored top-down)
// and which holds one row of lit pixels after its palette.
std::string bmpClaiming(std::int32_t width, std::int32_t height, unsigned bits, std::uint32_t compression = 0,
                        std::uint32_t infoSize = 40) {
  const std::uint64_t row = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  const std::string masks = compression == 3 ? (bits == 16 ? le(0xF800, 4) + le(0x07E0, 4) + le(0x001F, 4)
                                                           : le(0xFF0000, 4) + le(0xFF00, 4) + le(0xFF, 4))
                                             : "";
  const std::string palette = bits <= 8 ? std::string(4u << bits, '\xff') : "";
  std::string info;
  if (infoSize == 12) {
    info = le(12, 4) + le(static_cast<std::uint32_t>(width), 2) + le(static_cast<std::uint32_t>(height), 2) + le(1, 2) +
           le(bits, 2);
  } else {
    info = le(infoSize, 4) + le(static_cast<std::uint32_t>(width), 4) + le(static_cast<std::uint32_t>(height), 4) +
           le(1, 2) + le(bits, 2) + le(compression, 4) + std::string(infoSize - 20, '\0');
  }
  const std::string head = info + masks + palette;
  const std::string pixels(row, '\xff');
  return "BM" + le(14 + head.size() + pixels.size(), 4) + le(0, 4) + le(14 + head.size(), 4) + head + pixels;
}

struct ClaimingFile {
  const char* name;
  std::string file;
  std::string bytes;
  friend void PrintTo(const ClaimingFile& c, std::ostream* os) { *os << c.name; }
};

// Each claims a picture of a gigabyte or more, which the library would
// fill before it found the file short.
const ClaimingFile kClaimingFiles[] = {
    {"Bmp1Bit", "board.bmp", bmpClaiming(100000, 100000, 1)},
    {"Bmp4Bits", "board.bmp", bmpClaiming(50000, 50000, 4)},
    {"Bmp8Bits", "board.bmp", bmpClaiming(35000, 35000, 8)},
    {"Bmp8BitsTopDown", "board.bmp", bmpClaiming(35000, -35000, 8)},
    {"Bmp16Bits555", "board.bmp", bmpClaiming(25000, 25000, 16)},
    {"Bmp16Bits565", "board.bmp", bmpClaiming(25000, 25000, 16, 3)},
    {"Bmp24Bits", "board.bmp", bmpClaiming(20000, 20000, 24)},
    {"Bmp24BitsOs2Header", "board.bmp", bmpClaiming(20000, 20000, 24, 0, 12)},
    {"Bmp32Bits", "board.bmp", bmpClaiming(18000, 18000, 32)},
    {"Bmp32BitsMasks", "board.bmp", bmpClaiming(18000, 18000, 32, 3)},
    {"Bmp32BitsFifthHeader", "board.bmp", bmpClaiming(18000, 18000, 32, 0, 124)},
    // 16384 x 65537 at 32 bits: the library's one read of the rows asks for
    // 65536 bytes, one row, which the file holds; it filled the rest.
    {"Bmp32BitsWhoseRowsWrapAt4GiB", "board.bmp", bmpClaiming(16384, 65537, 32)},
    {"PbmBinary", "board.pbm", std::string("P4\n100000 100000\n") + std::string(100, '\xff')},
    {"PgmBinary", "board.pgm", std::string("P5\n35000 35000\n255\n") + std::string(100, '\xff')},
    {"PpmBinary", "board.ppm", std::string("P6\n20000 20000\n255\n") + std::string(100, '\xff')},
    {"Pfm", "board.pfm", std::string("PF\n10000 10000\n-1.0\n") + std::string(100, '\0')},
    {"Targa", "board.tga",
     std::string("\0\0\x02", 3) + std::string(9, '\0') + le(20000, 2) + le(20000, 2) + "\x20\x00" +
         std::string(100, '\xff')},
    {"SunRaster", "board.ras",
     std::string("\x59\xa6\x6a\x95\0\0\x4e\x20\0\0\x4e\x20\0\0\0\x18\0\0\0\0\0\0\0\x01\0\0\0\0\0\0\0\0", 32) +
         std::string(100, '\xff')},
};

class ClaimingFiles : public ::testing::TestWithParam<ClaimingFile> {};

TEST_P(ClaimingFiles, AreRefusedAsCutShortBeforeTheirMemoryIsTaken) {
  const ClaimingFile& claiming = GetParam();
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", settingsText(plainSettings()));
  writeFile(dir / claiming.file, claiming.bytes);
  const TimedRun timed = runWithin(dir, claiming.file, std::chrono::seconds(30));
  EXPECT_EQ(timed.run.status, 1);
  EXPECT_EQ(timed.run.err, "vemo: " + claiming.file + ": damaged or cut short\n");
  EXPECT_EQ(timed.run.out, plainRunUpToImage(claiming.file, programName(claiming.file)) + consoleLines({kUnreadable}));
  EXPECT_FALSE(fileExists(dir / programName(claiming.file)));
  EXPECT_LT(timed.seconds, 5.0);  // generous for a sanitized build
  // The converter's own memory, the image library loaded (and a sanitized
  // build's shadow memory): far below the claimed picture.
  EXPECT_LT(timed.run.peakMemoryKb, 300 * 1024);
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, ClaimingFiles, ::testing::ValuesIn(kClaimingFiles),
                         [](const ::testing::TestParamInfo<ClaimingFile>& info) { return info.param.name; });

// ---------------------------------------------------------------- damage that cannot be noticed

// Where each scan of a JPEG ends: its coded data runs up to the next
// marker (not a stuffed zero, not a restart marker).
std::vector<std::size_t> scanEnds(const std::string& jpeg) {
  const auto byte = [&jpeg](std::size_t at) { return static_cast<unsigned char>(jpeg[at]); };
  std::vector<std::size_t> ends;
  for (std::size_t at = 2; at + 4 <= jpeg.size() && byte(at) == 0xFF && byte(at + 1) != 0xD9;) {
    const bool scan = byte(at + 1) == 0xDA;
    at += 2 + (std::size_t{byte(at + 2)} << 8 | byte(at + 3));
    if (!scan) continue;
    while (at + 1 < jpeg.size() && !(byte(at) == 0xFF && byte(at + 1) != 0 && (byte(at + 1) & 0xF8) != 0xD0)) ++at;
    ends.push_back(at);
  }
  return ends;
}

// A progressive JPEG with fewer scans is a picture of its own, with less
// detail: cut where a scan ends and given its end marker again, it is read.
// Cut inside a scan, libjpeg finds the scan's data short and warns, and the
// file is refused; one such cut here ends where its scan's data happens to
// be complete. A baseline JPEG cut and given its end marker is refused.
Lines jpegsCutWithTheirEndMarker() {
  ScratchDir dir;
  const std::string path = dir / "board.jpg";
  unsigned progressive = 0, betweenScans = 0;
  Lines unexpected;
  for (const MadePicture& picture : madePictures(FIF_JPEG)) {
    const auto readWithEndMarker = [&](std::size_t point) {
      writeFile(path, picture.bytes.substr(0, point) + "\xFF\xD9");
      return readPicture(path);
    };
    const std::string cutTo = picture.name + " cut to ";
    if (picture.name.find("progressive") == std::string::npos) {
      if (readWithEndMarker(picture.bytes.size() / 2).read) unexpected.push_back(cutTo + "half is read");
      continue;
    }
    ++progressive;
    std::size_t scanStart = 0;
    for (std::size_t end : scanEnds(picture.bytes)) {
      const Reading between = readWithEndMarker(end);
      if (!between.read || between.width != picture.width || between.height != picture.height)
        unexpected.push_back(cutTo + std::to_string(end) + " between scans is not read whole");
      ++betweenScans;
      const std::size_t inside = (scanStart + end) / 2;
      if (readWithEndMarker(inside).read)
        unexpected.push_back(cutTo + std::to_string(inside) + " inside a scan is read");
      scanStart = end;
    }
  }
  unexpected.insert(unexpected.begin(), "progressive JPEG: " + std::to_string(progressive) + " files, " +
                                            std::to_string(betweenScans) + " cuts between scans");
  return unexpected;
}

TEST(UndetectableDamage, JpegCutWithItsEndMarkerPutBack) {
  const ChildReport report = inChild(jpegsCutWithTheirEndMarker);
  ASSERT_EQ(report.trouble, "");
  EXPECT_EQ(report.lines, (Lines{"progressive JPEG: 8 files, 64 cuts between scans",
                                 "JPEG_8bit_35x9_progressive cut to 174 inside a scan is read"}));
}

// A GIF's pixel data may end early and cleanly: the library fills the rest
// with the first colour (black here) and says nothing. Noticing it would
// take a decoder of our own that counts the pixels.
Lines gifsEndingAfterOnePixel() {
  ScratchDir dir;
  const std::string path = dir / "board.gif";
  Lines readings;
  for (unsigned width : {40u, 7u, 1u})
    for (bool withEndCode : {true, false}) {
      writeFile(path, gifEndingAfterOnePixel(width, withEndCode));
      const Reading reading = readPicture(path);
      readings.push_back(std::to_string(width) + (withEndCode ? " with" : " without") +
                         " end code: " + (reading.read ? shown(reading.rows) : "refused"));
    }
  return readings;
}

TEST(UndetectableDamage, GifWhosePixelDataEndsAfterOnePixelIsReadDark) {
  const ChildReport report = inChild(gifsEndingAfterOnePixel);
  ASSERT_EQ(report.trouble, "");
  Lines dark;
  for (unsigned width : {40u, 7u, 1u})
    for (const char* code : {" with", " without"})
      dark.push_back(std::to_string(width) + code + " end code: " + shown(Rows(30, std::string(width, '0'))));
  EXPECT_EQ(report.lines, dark);
}

// What the library cannot read right, and what it takes for another format.
Lines libraryLimits() {
  ScratchDir dir;
  const auto readingOf = [&dir](const std::string& file, const std::string& bytes) {
    writeFile(dir / file, bytes);
    const Reading reading = readPicture(dir / file);
    return file + ": " +
           (reading.read ? "read, " + std::to_string(reading.width) + " x " + std::to_string(reading.height)
                         : "refused");
  };
  // A grey picture of one pixel by the format's reference encoder.
  const std::string jpegXr(
      "\x49\x49\xbc\x01\x20\x00\x00\x00\x24\xc3\xdd\x6f\x03\x4e\xfe\x4b\xb1\x85\x3d\x77\x76\x8d\xc9\x08\x00\x00\x00\x00"
      "\x00\x00\x00\x00\x08\x00\x01\xbc\x01\x00\x10\x00\x00\x00\x08\x00\x00\x00\x02\xbc\x04\x00\x01\x00\x00\x00\x00\x00"
      "\x00\x00\x80\xbc\x04\x00\x01\x00\x00\x00\x01\x00\x00\x00\x81\xbc\x04\x00\x01\x00\x00\x00\x01\x00\x00\x00\x82\xbc"
      "\x0b\x00\x01\x00\x00\x00\x9c\x04\x90\x42\x83\xbc\x0b\x00\x01\x00\x00\x00\x9c\x04\x90\x42\xc0\xbc\x04\x00\x01\x00"
      "\x00\x00\x86\x00\x00\x00\xc1\xbc\x04\x00\x01\x00\x00\x00\x36\x00\x00\x00\x00\x00\x00\x00\x57\x4d\x50\x48\x4f\x54"
      "\x4f\x00\x11\x45\xc0\x01\x00\x00\x00\x00\x10\x94\x25\x09\x50\x00\x01\x00\x00\x00\x06\x00\x12\xff\xff\x00\x00\x01"
      "\x01\x3a\xc0\x00\x00\x01\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01\x03\x48",
      188);
  return {readingOf("odd-width.ras", oddWidthSunRaster().bytes), readingOf("one-pixel.jxr", jpegXr),
          readingOf("base-picture-only.pcd", madePictures(FIF_PCD).front().bytes.substr(0, 786432))};
}

TEST(KnownLimits, OfTheLibrary) {
  const ChildReport report = inChild(libraryLimits);
  ASSERT_EQ(report.trouble, "");
  EXPECT_EQ(report.lines,
            (Lines{// Read as 24 bits a pixel, one byte a row short: rows shifted and
                   // the reader past the end of the file.
                   "odd-width.ras: refused",
                   // The library reads no JPEG-XR file in this build.
                   "one-pixel.jxr: refused",
                   // A Photo CD cut right after its base picture is 786,432 bytes
                   // long, a size the camera reader takes for a sensor dump of
                   // 1024 x 768: the format found from the contents wins over the
                   // name, and the cut file is read as another picture.
                   "base-picture-only.pcd: read, 1024 x 768"}));
}

// XPM pixel rows edited: a row shorter than the header's width (the library
// would copy the missing characters from past the end of the row's memory
// and burn whatever lay there) is refused, as is a file with a row missing
// and one with a quoted word in a comment between the rows (the library
// takes it for the next row); a row longer than the width reads as the
// whole file.
TEST(XpmPixels, RowsShortOfTheWidthAreRefused) {
  const ChildReport report = inChild([] {
    const std::vector<MadePicture> xpm = madePictures(FIF_XPM);
    const MadePicture& picture =
        *std::find_if(xpm.begin(), xpm.end(), [](const MadePicture& p) { return p.name == "XPM_2chars_35x9"; });
    const std::string& whole = picture.bytes;
    const std::size_t rows = whole.find("/* pixels */\n") + 13;  // the first row's opening quote
    const std::size_t secondRow = whole.find("\",\n\"", rows) + 3;
    const std::size_t lastEnd = whole.rfind("\"\n};");
    const struct {
      const char* edit;
      std::string bytes;
    } edits[] = {
        {"the last row two pixels short", std::string(whole).erase(lastEnd - 4, 4)},
        {"the first row one character short", std::string(whole).erase(secondRow - 4, 1)},
        {"the last row missing", whole.substr(0, whole.rfind("\",\n\"") + 1) + "\n};\n"},
        {"the first row two pixels long", std::string(whole).insert(secondRow - 3, "aAaA")},
        {"a quoted word in a comment between rows", std::string(whole).insert(secondRow - 1, "/* \"x\" */\n")},
    };
    ScratchDir dir;
    Lines found;
    for (const auto& e : edits) {
      writeFile(dir / "board.xpm", e.bytes);
      const std::string wrong = difference(readPicture(dir / "board.xpm"), picture.lit);
      found.push_back(std::string(e.edit) + ": " + (wrong.empty() ? "read whole" : wrong));
    }
    return found;
  });
  EXPECT_EQ(report.trouble, "");
  EXPECT_EQ(report.lines, (Lines{"the last row two pixels short: refused", "the first row one character short: refused",
                                 "the last row missing: refused", "the first row two pixels long: read whole",
                                 "a quoted word in a comment between rows: refused"}));
}

}  // namespace
}  // namespace vemo::testing
