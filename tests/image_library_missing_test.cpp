// The image library is opened only for a picture that needs it: PNG and BMP
// pictures convert and check without it, byte for byte as with it, and any
// other picture stops the run as the system's loader stops a program whose
// library is missing.
#include <gtest/gtest.h>

#include "support/images.h"
#include "support/process.h"
#include "support/run_inspect.h"
#include "support/transcript.h"

namespace vemo::testing {
namespace {

// The programs find an image library under the real one's name that lacks
// every call.
const std::vector<std::string> kBrokenLibrary = {std::string("LD_LIBRARY_PATH=") + VEMO_LIBRARY_WITHOUT_CALLS_FOLDER};
const std::string kLoaderReport =
    "vemo: error while loading shared libraries: libfreeimage.so.3: undefined symbol: FreeImage_Allocate\n";

const std::vector<std::string> kBoard = {"0110", "1001", "0110"};

struct Picture {
  const char* name;
  const char* file;
  FREE_IMAGE_FORMAT format;
  bool needsLibrary;
};

const Picture kPictures[] = {
    {"Png", "board.png", FIF_PNG, false},
    {"Bmp", "board.bmp", FIF_BMP, false},
    // Chosen by the contents, not by the name.
    {"PngNamedTga", "board.tga", FIF_PNG, false},
    {"Targa", "board.tga", FIF_TARGA, true},
    {"Tiff", "board.tif", FIF_TIFF, true},
};

class WithoutTheLibrary : public ::testing::TestWithParam<Picture> {
 protected:
  void SetUp() override {
    for (const ScratchDir* d : {&withLibrary, &without}) {
      writeFile(*d / "Vemo.cfg", settingsText(plainSettings()));
      ASSERT_TRUE(saveGrey(*d / GetParam().file, GetParam().format, greyOf(kBoard)));
    }
  }
  ScratchDir withLibrary, without;
};

TEST_P(WithoutTheLibrary, PngAndBmpConvertAsWithItOthersStopAsTheLoaderDoes) {
  const std::string file = GetParam().file;
  const std::string program = file.substr(0, file.rfind('.')) + ".nc";
  const RunResult expected = runVemo(withLibrary.path(), {file});
  ASSERT_EQ(expected.status, 0) << expected.err;
  const RunResult run = runVemo(without.path(), {file}, nullptr, kBrokenLibrary);
  if (!GetParam().needsLibrary) {
    EXPECT_EQ(run.out, expected.out);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readFile(without / program), readFile(withLibrary / program));
    return;
  }
  EXPECT_EQ(run.out, plainRunUpToImage(file, program));
  EXPECT_EQ(run.err, kLoaderReport);
  EXPECT_EQ(run.status, 127);
  EXPECT_FALSE(fileExists(without / program));
}

INSTANTIATE_TEST_SUITE_P(Pictures, WithoutTheLibrary, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<Picture>& info) { return info.param.name; });

// A PNG that the rows reader refuses is the library's to judge: without it
// the run stops as for any picture that needs it.
TEST(WithoutTheLibrary, DamagedPngIsLeftToTheLibrary) {
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", settingsText(plainSettings()));
  ASSERT_TRUE(saveGrey(dir / "whole.png", FIF_PNG, greyOf(kBoard)));
  const std::string whole = readFile(dir / "whole.png");
  writeFile(dir / "board.png", whole.substr(0, whole.size() - 20));
  const RunResult run = runVemo(dir.path(), {"board.png"}, nullptr, kBrokenLibrary);
  EXPECT_EQ(run.out, plainRunUpToImage("board.png", "board.nc"));
  EXPECT_EQ(run.err, kLoaderReport);
  EXPECT_EQ(run.status, 127);
}

// vemo-inspect needs the library for any picture it writes, and to read an
// artwork of the other formats: it names what is missing.
TEST(WithoutTheLibrary, InspectNamesTheMissingLibrary) {
  ScratchDir dir;
  writeFile(dir / "Vemo.cfg", settingsText(plainSettings()));
  ASSERT_TRUE(saveGrey(dir / "board.png", FIF_PNG, greyOf(kBoard)));
  ASSERT_TRUE(saveGrey(dir / "board.tga", FIF_TARGA, greyOf(kBoard)));
  ASSERT_EQ(runVemo(dir.path(), {"board.png"}).status, 0);
  struct Case {
    std::string artwork, err;
    int status;
  };
  for (const Case& c : {Case{"board.tga",
                             "vemo-inspect: cannot read the image board.tga: libfreeimage.so.3: undefined symbol: "
                             "FreeImage_Allocate\n",
                             4},
                        Case{"board.png",
                             "vemo-inspect: cannot write board.preview.png: libfreeimage.so.3: undefined symbol: "
                             "FreeImage_Allocate\n",
                             5}}) {
    const RunResult run = runInspect(dir.path(), {"board.nc", c.artwork}, nullptr, kBrokenLibrary);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.status, c.status);
  }
}

}  // namespace
}  // namespace vemo::testing
