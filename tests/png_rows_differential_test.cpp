// Generated PNG variants through the rows reader and through the library
// path: the same decision, the same size and the same one-bit raster for
// each, and the converter's whole run on a few of them the run the library's
// raster gives.
//
// What refusing means: readBinaryRaster leaves every file the rows reader
// refuses to the library, so the final decision is always the library's. The
// rows reader alone must still refuse exactly the files the library refuses;
// what it leaves to the library without judging (no PNG signature, no memory)
// is counted apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>

#include "picture/image_library.h"
#include "picture/image_reader.h"
#include "support/png_variants.h"
#include "support/process.h"
#include "support/scan_reference.h"
#include "support/transcript.h"
#include "system/quiet_output.h"

namespace vemo::testing {
namespace {

const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

const char* decisionName(LibraryDecision decision) {
  return decision == LibraryDecision::kRead ? "read" : decision == LibraryDecision::kRefused ? "refused" : "either";
}

// Every variant: the rows reader against the library, the library against
// what the format's rules make of the file, and readBinaryRaster (the
// system's reading) against the library.
TEST(PngRowsDifferential, EveryVariantReadsAsTheLibraryReadsIt) {
  const std::vector<PngVariant> variants = pngVariants();
  ScratchDir dir;
  const std::string path = dir / "variant.png";
  useImageLibrary();
  std::map<ReaderComparison::Verdict, unsigned> counts;
  unsigned failures = 0;
  for (const PngVariant& variant : variants) {
    writeFile(path, variant.bytes);
    auto [comparison, system] = [&] {
      QuietOutput quiet;
      ReaderComparison c = compareReaders(path.c_str());
      return std::pair{std::move(c), readBinaryRaster(path)};
    }();
    ++counts[comparison.verdict];
    std::string problem = comparison.difference;
    // Small pictures leave memory to spare: only a file that is no PNG
    // by its signature is the library's alone.
    if (comparison.verdict == ReaderComparison::kLibraryOnly && variant.bytes.starts_with(kPngSignature))
      problem = "the rows reader leaves a PNG to the library";
    const LibraryDecision libraryMade = comparison.libraryRead ? LibraryDecision::kRead : LibraryDecision::kRefused;
    if (problem.empty() && variant.expected != LibraryDecision::kEither && variant.expected != libraryMade)
      problem = std::string("the library's decision is ") + decisionName(libraryMade) + ", the file's rules say " +
                decisionName(variant.expected);
    if (problem.empty() && (system.outcome == RasterReading::kRead) != comparison.libraryRead)
      problem = "readBinaryRaster decides otherwise than the library";
    if (problem.empty() && comparison.libraryRead) {
      const std::string difference = rasterDifference(system.raster, comparison.library);
      if (!difference.empty()) problem = "readBinaryRaster's raster differs from the library's: " + difference;
    }
    if (problem.empty()) continue;
    if (++failures <= 25) ADD_FAILURE() << "[" << variant.group << "] " << variant.name << ": " << problem;
  }
  std::cout << "PNG variants: " << variants.size() << ", both read " << counts[ReaderComparison::kBothRead]
            << ", both refuse " << counts[ReaderComparison::kBothRefuse] << ", left to the library "
            << counts[ReaderComparison::kLibraryOnly] << ", differences " << counts[ReaderComparison::kDiffer]
            << ", failures " << failures << std::endl;
  EXPECT_EQ(failures, 0u);
  // Both readers must have had much to compare in both ways.
  EXPECT_GT(counts[ReaderComparison::kBothRead], variants.size() / 4);
  EXPECT_GT(counts[ReaderComparison::kBothRefuse], variants.size() / 4);
}

struct ConvertedVariant {
  const char* label;
  const char* name;  // of a variant in pngVariants()
  std::string sizes;
  friend void PrintTo(const ConvertedVariant& c, std::ostream* os) { *os << c.name; }
};

class PngRowsConversion : public ::testing::TestWithParam<ConvertedVariant> {};

// The converter run on the variant: the image report of its size, and the
// program the per-pixel reference writes from the library's raster.
TEST_P(PngRowsConversion, BurnsTheLibrarysRaster) {
  static const std::vector<PngVariant> variants = pngVariants();
  const ConvertedVariant& c = GetParam();
  auto variant = std::find_if(variants.begin(), variants.end(), [&](const PngVariant& v) { return v.name == c.name; });
  ASSERT_NE(variant, variants.end()) << "no such variant";
  ScratchDir dir;
  writeFile(dir / "board.png", variant->bytes);
  writeFile(dir / "Vemo.cfg", settingsText(plainSettings()));
  useImageLibrary();
  const ReaderComparison comparison = [&] {
    QuietOutput quiet;
    return compareReaders((dir / "board.png").c_str());
  }();
  ASSERT_EQ(comparison.verdict, ReaderComparison::kBothRead) << comparison.difference;

  const RunResult run = runVemo(dir.path(), {"board.png"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, plainRunUpToImage("board.png", "board.nc") + c.sizes +
                         consoleLines({"Image loaded successfully", "Converting to G-code", "Conversion done!", "",
                                       "Press any key to exit"}));
  EXPECT_EQ(readFile(dir / "board.nc"), referenceProgram(comparison.library, plainSettingsRecord()));
}

// One of each kind the rows reader decodes differently: gamma-corrected
// grey, interlaced; 16-bit colour with transparency; a palette with gamma
// and transparency; 16-bit grey and alpha in 1000 IDATs; stored bits past a
// multiple of 64; packed 2-bit indices; a damaged text chunk; bytes after
// the end; one interlaced column of 16-bit grey.
INSTANTIATE_TEST_SUITE_P(
    Representative, PngRowsConversion,
    ::testing::Values(ConvertedVariant{"GammaGreyInterlaced", "type 0 depth 8 33x5, gAMA 100000 interlaced",
                                       imageSizes("33 * 5", " 3.3 * 0.5", " 5.3 * 0.5")},
                      ConvertedVariant{"DeepColourTransparent", "type 2 depth 16 64x4, tRNS kind 0",
                                       imageSizes("64 * 4", " 6.4 * 0.4", " 8.4 * 0.4")},
                      ConvertedVariant{"PaletteGammaTransparent", "type 3 depth 8 64x4, gAMA 20000 and tRNS",
                                       imageSizes("64 * 4", " 6.4 * 0.4", " 8.4 * 0.4")},
                      ConvertedVariant{"DeepGreyAlphaManyIdats", "type 4 depth 16 33x5, 1000 IDATs",
                                       imageSizes("33 * 5", " 3.3 * 0.5", " 5.3 * 0.5")},
                      ConvertedVariant{"OneBitGreyInterlaced", "type 0 depth 1 129x2 interlaced",
                                       imageSizes("129 * 2", " 12.9 * 0.2", " 14.9 * 0.2")},
                      ConvertedVariant{"TwoBitPalette", "type 3 depth 2 65x2",
                                       imageSizes("65 * 2", " 6.5 * 0.2", " 8.5 * 0.2")},
                      ConvertedVariant{"RgbaDamagedText", "type 6 depth 8 64x4, bad checksum in tEXt",
                                       imageSizes("64 * 4", " 6.4 * 0.4", " 8.4 * 0.4")},
                      ConvertedVariant{"RgbGarbageAfterEnd", "type 2 depth 8 33x5, garbage after IEND",
                                       imageSizes("33 * 5", " 3.3 * 0.5", " 5.3 * 0.5")},
                      ConvertedVariant{"DeepGreyColumnInterlaced", "type 0 depth 16 1x37 interlaced",
                                       imageSizes("1 * 37", " 0.1 * 3.7", " 2.1 * 3.7")}),
    [](const ::testing::TestParamInfo<ConvertedVariant>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace vemo::testing
