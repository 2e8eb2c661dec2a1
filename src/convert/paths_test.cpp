/*
 * Pins down how the argument words become paths: where the extension is cut, how blanks survive
 * the joining, and that folders are prefixed without a separator being added.
 */
#include "convert/paths.h"

#include <gtest/gtest.h>

namespace vemo {
namespace {

TEST(Paths, BaseNameCutsBeforeTheLastDot) {
  const struct {
    const char* argument;
    const char* baseName;
  } cases[] = {
      {"board.png", "board"},
      {"a.b.png", "a.b"},
      {"board", "board"},
      {"board.", "board."},
      {".png", ""},
      {"x", "x"},
      {".", "."},
      {"my.dir\\board", "my"},
      {"boards\\top.png", "boards\\top"},
      {"top layer.png", "top layer"},
      {"my.dir/board", "my"},
      {"..", ""},
      {"a..", "a"},
      {"", ""},
  };
  // The argument is streamed so that a failure names the case it came from.
  for (const auto& c : cases) EXPECT_EQ(baseNameOf(c.argument), c.baseName) << c.argument;
}

TEST(Paths, ArgumentsJoinWithOneSpace) {
  const char* argv[] = {"vemo", "top", "layer.png"};
  EXPECT_EQ(joinArguments(3, argv), "top layer.png");
  const char* empty[] = {"vemo", ""};
  EXPECT_EQ(joinArguments(2, empty), "");
  EXPECT_EQ(joinArguments(1, argv), "");
  // The empty word still brings its own separator, hence two blanks before "c"; the blanks inside
  // "a  b" are kept.
  const char* blanks[] = {"vemo", "a  b", "", "c"};
  EXPECT_EQ(joinArguments(4, blanks), "a  b  c");
}

TEST(Paths, FoldersArePutInFrontAsTheyAre) {
  Settings s;
  s.sourceFolder = "art";
  s.destinationFolder = "cnc/";
  RunPaths paths = formPaths("top.png", s);
  EXPECT_EQ(paths.imagePath, "arttop.png");
  EXPECT_EQ(paths.outputPath, "cnc/top.nc");
  EXPECT_EQ(formPaths(".png", s).outputPath, "cnc/.nc");
  // The closing dot is no extension, so it stays and ".nc" adds a second one.
  EXPECT_EQ(formPaths("board.", Settings{}).outputPath, "board..nc");
}

}  // namespace
}  // namespace vemo
