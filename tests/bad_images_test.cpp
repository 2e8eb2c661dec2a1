// Bad image files through the whole converter: every one ends with one of
// the image stage's two messages, its cause on standard error, a silent key
// wait and status 1, leaving no program behind. Never a crash, never a
// board burned from a picture with parts missing.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "support/deflate_builder.h"
#include "support/images.h"
#include "support/process.h"
#include "support/tiff_builder.h"
#include "support/transcript.h"

namespace vemo::testing {
namespace {

std::string consoleUpToImage(const std::string& file) {
  return plainRunUpToImage(file, file.substr(0, file.rfind('.')) + ".nc");
}

const char kUnknown[] = "Image format unknown";
const char kUnreadable[] = "Failed to read in the image";

const char kDamaged[] = "damaged or cut short";
const char kNoFormat[] = "not a picture format the image library knows";
const char kNotAFile[] = "not a regular file";
const char kTooLarge[] = "too large for the memory";
const char kTiffLayout[] = "a TIFF pixel layout the image library cannot read";

struct BadImage {
  std::string name;
  std::string file;
  std::function<void(const std::string& path)> make;
  std::string message;           // empty: the picture is whole and converts
  std::string cause = kDamaged;  // what standard error says after the file's name
  friend void PrintTo(const BadImage& c, std::ostream* os) { *os << c.name; }
};

std::function<void(const std::string&)> bytes(std::string content) {
  return [content](const std::string& path) { writeFile(path, content); };
}

// Bytes that stay the same on every machine and every run.
std::string garbage(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::string out(size, '\0');
  for (char& c : out) c = static_cast<char>(generator() & 0xFF);
  return out;
}

// Every kind of picture whole (it converts), and cut at several points: within the
// signature, after it, in its first, middle and last quarter, and short of
// its end by a little.
std::vector<BadImage> truncatedFiles() {
  std::vector<BadImage> cases;
  for (const PictureKind& f : pictureKinds()) {
    const std::string whole = encodedPicture(f.format, f.bitsPerPixel, f.flags);
    const std::string file = std::string("board.") + f.extension;
    cases.push_back({std::string(f.name) + "Whole", file, bytes(whole), ""});
    const std::size_t n = whole.size();
    for (std::size_t cut : std::set<std::size_t>{1, 8, 40, n / 4, n / 2, 3 * n / 4, n - 8, n - 1}) {
      cases.push_back({std::string(f.name) + "CutAt" + std::to_string(cut) + "Of" + std::to_string(n), file,
                       bytes(whole.substr(0, cut)), kUnreadable});
    }
  }
  return cases;
}

std::string pngWithHeader(std::uint32_t width, std::uint32_t height, int depth, int colour, const std::string& data) {
  return pngFile({{"IHDR", pngHeader(width, height, depth, colour)}, {"IDAT", data}, {"IEND", ""}});
}

// A little of a deflate stream of zero bytes: a few rows of a picture.
std::string someZeroRows() {
  std::string packed = encodedPicture(FIF_PNG, 8, PNG_Z_BEST_SPEED, 64, 4);
  // The IDAT data of that picture: past the signature and IHDR (8 + 25
  // bytes), behind the chunk's length and type.
  std::size_t at = packed.find("IDAT");
  std::uint32_t length = 0;
  for (int i = 0; i < 4; ++i) length = length << 8 | static_cast<unsigned char>(packed[at - 4 + i]);
  return packed.substr(at + 4, length);
}

// A 40 x 30 grey picture whose image data is `stream`, in IDATs of the
// given sizes (the rest in the last).
std::string pngOfStream(const std::string& stream, std::vector<std::size_t> pieces = {}) {
  std::vector<std::pair<std::string, std::string>> chunks{{"IHDR", pngHeader(40, 30, 8, 0)}};
  std::size_t at = 0;
  for (std::size_t piece : pieces) chunks.push_back({"IDAT", stream.substr(at, piece)}), at += piece;
  chunks.push_back({"IDAT", stream.substr(at)});
  chunks.push_back({"IEND", ""});
  return pngFile(chunks);
}

// The rows of that picture, a pattern of grey levels each with its filter
// byte, and their zlib stream.
std::string pictureRows() {
  std::string raw;
  for (unsigned y = 0; y < 30; ++y) {
    raw += '\0';
    for (unsigned x = 0; x < 40; ++x) raw += static_cast<char>((x * 7 + y * 13) % 256);
  }
  return raw;
}

std::string zlibOf(const std::string& raw, int level = 6) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), level);
  out.resize(size);
  return out;
}

// The image data's edge cases, where the inflater the converter reads PNG
// with and zlib differ: whole, damaged and cut streams, refused or read as
// the library reads them.
std::vector<BadImage> imageDataEdges() {
  const std::string raw = pictureRows(), z = zlibOf(raw);
  std::string badChecksum = z;
  badChecksum.back() ^= 1;
  // Every byte a literal of eight bits, but three of nine: an incomplete
  // code, which ISA-L takes and zlib refuses.
  BlockCodes incomplete{std::vector<int>(257, 8), {0}, std::vector<int>(19, 0)};
  incomplete.literals[254] = incomplete.literals[255] = incomplete.literals[256] = 9;
  incomplete.codeLengths[0] = 1, incomplete.codeLengths[8] = 2, incomplete.codeLengths[9] = 2;
  DeflateBits bits;
  dynamicBlock(bits, raw, incomplete);
  const std::string png = "board.png";
  return {
      {"PngImageDataStored", png, bytes(pngOfStream(zlibOf(raw, 0))), ""},
      {"PngImageDataWithBytesAfterItsStream", png, bytes(pngOfStream(z + "trailing")), ""},
      {"PngImageDataWithABadChecksumInAnIdatOfItsOwn", png, bytes(pngOfStream(badChecksum, {z.size() - 4})), ""},
      {"PngImageDataWithABadChecksum", png, bytes(pngOfStream(badChecksum)), kUnreadable},
      {"PngImageDataEndingEarly", png, bytes(pngOfStream(zlibOf(raw.substr(0, raw.size() - 41)))), kUnreadable},
      {"PngImageDataCutBeforeItsChecksum", png, bytes(pngOfStream(z.substr(0, z.size() - 4))), kUnreadable},
      {"PngImageDataWithAPresetDictionary", png,
       bytes(pngOfStream(zlibStreamWithHead(std::string("\x78\xbb\0\0\0\x01", 6), z.substr(2, z.size() - 6), raw))),
       kUnreadable},
      {"PngImageDataWithAnIncompleteCode", png, bytes(pngOfStream(zlibStream(bits.bytes(), raw))), kUnreadable},
  };
}

std::vector<BadImage> otherBadFiles() {
  const std::string png = encodedPicture(FIF_PNG, 8, 0);
  const std::string bmp = encodedPicture(FIF_BMP, 24, 0);
  const std::string pngHead = png.substr(0, 8 + 25);  // signature and IHDR
  const std::size_t bmpHeaders = 14 + 40;
  return {
      {"EmptyPng", "board.png", bytes(""), kUnreadable},
      {"EmptyJpeg", "board.jpg", bytes(""), kUnreadable},
      {"EmptyTiff", "board.tif", bytes(""), kUnreadable},
      {"EmptyBmp", "board.bmp", bytes(""), kUnreadable},
      {"EmptyWithUnknownExtension", "board.xyz", bytes(""), kUnknown, kNoFormat},
      {"FolderNamedLikeTheImage", "board.png", [](const std::string& p) { std::filesystem::create_directory(p); },
       kUnreadable, kNotAFile},
      {"FolderWithUnknownExtension", "board.xyz", [](const std::string& p) { std::filesystem::create_directory(p); },
       kUnknown, kNotAFile},
      {"GarbageNamedPng", "board.png", bytes(garbage(5000, 1)), kUnreadable},
      {"GarbageNamedJpeg", "board.jpg", bytes(garbage(5000, 2)), kUnreadable},
      {"GarbageNamedTiff", "board.tif", bytes(garbage(5000, 3)), kUnreadable},
      {"GarbageNamedGif", "board.gif", bytes(garbage(5000, 4)), kUnreadable},
      {"GarbageWithoutExtension", "board", bytes(garbage(5000, 5)), kUnknown, kNoFormat},
      // A valid header, then garbage.
      {"PngHeaderThenGarbage", "board.png", bytes(pngHead + garbage(3000, 6)), kUnreadable},
      {"PngHeaderThenGarbageChunk", "board.png",
       bytes(pngFile({{"IHDR", pngHeader(40, 30, 8, 0)}, {"IDAT", garbage(3000, 7)}, {"IEND", ""}})), kUnreadable},
      {"JpegHeaderThenGarbage", "board.jpg", bytes(encodedPicture(FIF_JPEG, 24, 0).substr(0, 20) + garbage(3000, 8)),
       kUnreadable},
      {"TiffHeaderThenGarbage", "board.tif", bytes(std::string("II*\0\x08\0\0\0", 8) + garbage(3000, 9)), kUnreadable},
      {"GifHeaderThenGarbage", "board.gif", bytes(std::string("GIF89a\x28\0\x1e\0\0\0\0", 13) + garbage(3000, 10)),
       kUnreadable},
      // Headers of a BMP, then too few garbage bytes for its pixels.
      {"BmpHeaderThenTooLittleGarbage", "board.bmp", bytes(bmp.substr(0, bmpHeaders) + garbage(1000, 11)), kUnreadable},
      {"PngOfNoWidth", "board.png", bytes(pngWithHeader(0, 30, 8, 0, someZeroRows())), kUnreadable},
      // Headers that claim pictures far larger than any memory, with a few
      // rows of data behind them: refused from the header, before the
      // library would set aside the memory and fill it.
      {"PngClaiming200000By200000Grey", "board.png", bytes(pngWithHeader(200000, 200000, 8, 0, someZeroRows())),
       kUnreadable, kTooLarge},
      {"PngClaiming200000By200000DeepColour", "board.png", bytes(pngWithHeader(200000, 200000, 16, 6, someZeroRows())),
       kUnreadable, kTooLarge},
      // Two thousand million columns, 250 MB of a row that the file does
      // not hold: refused before the library or the scan takes memory.
      {"PbmClaimingTwoThousandMillionColumns", "board.pbm", bytes(std::string("P4\n2000000000 1\n\xff\xff", 18)),
       kUnreadable},
  };
}

// TIFF pixel layouts that the image library would copy outside its memory,
// or stop the run at an assertion for, in the directory it reads and in
// those it takes a thumbnail from; beside them, sound ones that convert.
std::vector<BadImage> tiffLayouts() {
  const TiffPicture oneBit;
  const TiffPicture oneBitInEightSamples{.samplesPerPixel = 8};
  const TiffPicture withExif{.exif = true};
  const std::string tif = "board.tif";
  const auto file = [](std::vector<TiffPicture> chain, std::optional<TiffPicture> sub = std::nullopt) {
    return bytes(tiffFileOf(chain, sub));
  };
  return {
      {"TiffOfOneBitGrey", tif, file({oneBit}), ""},
      {"TiffOfGreyAndAlphaInPlanes", tif, file({{.bitsPerSample = 8, .samplesPerPixel = 2, .planarConfig = 2}}), ""},
      {"TiffOfOneBitInTwentyFourSamples", tif, file({{.samplesPerPixel = 24}}), kUnreadable, kTiffLayout},
      {"TiffOfOneBitInOnePlane", tif, file({{.planarConfig = 2}}), kUnreadable, kTiffLayout},
      {"TiffOfAPaletteInFourSamples", tif, file({{.photometric = 3, .bitsPerSample = 4, .samplesPerPixel = 4}}),
       kUnreadable, kTiffLayout},
      {"TiledTiffOfSixSixteenBitSamples", tif,
       file({{.photometric = 2, .bitsPerSample = 16, .samplesPerPixel = 6, .tileSide = 16}}), kUnreadable, kTiffLayout},
      {"TiffWithASoundSubdirectory", tif, file({oneBit}, oneBit), ""},
      {"TiffWithASubdirectoryOfOneBitInEightSamples", tif, file({oneBit}, oneBitInEightSamples), kUnreadable,
       kTiffLayout},
      {"TiffWithExifAndASecondDirectoryOfOneBitInEightSamples", tif, file({withExif, oneBitInEightSamples}),
       kUnreadable, kTiffLayout},
      // Without Exif tags the library reads no second directory.
      {"TiffWithASecondDirectoryOfOneBitInEightSamples", tif, file({oneBit, oneBitInEightSamples}), ""},
  };
}

class BadImages : public ::testing::TestWithParam<BadImage> {};

TEST_P(BadImages, EndWithTheirMessage) {
  const BadImage& c = GetParam();
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", settingsText(plainSettings()));
  c.make(dir / c.file);
  RunResult run = runVemo(dir.path(), {c.file});
  EXPECT_EQ(run.err, c.message.empty() ? "" : "vemo: " + c.file + ": " + c.cause + "\n");
  EXPECT_EQ(run.status, c.message.empty() ? 0 : 1);
  const std::string program = dir / (c.file.substr(0, c.file.rfind('.')) + ".nc");
  if (c.message.empty()) {
    EXPECT_EQ(run.out.substr(0, consoleUpToImage(c.file).size()), consoleUpToImage(c.file));
    EXPECT_NE(run.out.find("\r\nImage is 40 * 30 pixels\r\n"), std::string::npos) << run.out;
    EXPECT_TRUE(
        run.out.ends_with(consoleLines({"Converting to G-code", "Conversion done!", "", "Press any key to exit"})))
        << run.out;
    EXPECT_TRUE(fileExists(program));
    return;
  }
  EXPECT_EQ(run.out, consoleUpToImage(c.file) + consoleLines({c.message}));
  EXPECT_FALSE(fileExists(program));
}

std::string caseName(const ::testing::TestParamInfo<BadImage>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Truncated, BadImages, ::testing::ValuesIn(truncatedFiles()), caseName);
INSTANTIATE_TEST_SUITE_P(Other, BadImages, ::testing::ValuesIn(otherBadFiles()), caseName);
INSTANTIATE_TEST_SUITE_P(ImageData, BadImages, ::testing::ValuesIn(imageDataEdges()), caseName);
INSTANTIATE_TEST_SUITE_P(TiffLayouts, BadImages, ::testing::ValuesIn(tiffLayouts()), caseName);

}  // namespace
}  // namespace vemo::testing
