/*
 * Checks the head of a program in two ways: its exact text for chosen options, and the limits on
 * length and bytes when names and commands are awkward. Both tests start from the settings in
 * examples/Vemo.cfg, so a change to that file can change the lines expected here.
 */
#include "gcode/program_header.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vemo {
namespace {

// The example board's settings: 600 dpi, 3 mm overscan, 0.08 mm and one
// row of compensation, M4, S800, F2400.
Settings exampleSettings() { return *readSettingsFile(VEMO_SOURCE_DIR "/examples/Vemo.cfg"); }

Options optionsOf(const std::string& text) { return parseOptions(text).options; }

TEST(ProgramHeader, SaysWhatTheProgramWasMadeFrom) {
  // At 600 dpi, 709 pixels are 709 * 25.4 / 600 = 30.014 mm and 472 are 19.981 mm, which the area
  // line gives as 30.01 and 19.98.
  const HeaderFacts facts{"board.png", 709, 472, "1.1.0"};
  const struct {
    const char* name;
    std::string options;
    std::string head;
  } cases[] = {
      {"neither key", "sweep = trimmed\n", ""},
      {"units only", "units = mm\n", "G21\n"},
      {"units none", "units = none\nheader = no\n", ""},
      {"header", "header = yes\n",
       "(made by vemo 1.1.0)\n(picture board.png, 709 x 472 pixels)\n(600 dpi: a pixel is 0.04233333 mm)\n"
       "(area 30.01 x 19.98 mm, 36.01 x 19.98 mm with overscan 3 mm)\n"
       "(X compensation 0.08 mm, Y compensation 1 row)\n(laser mode M4, power S800, speed F2400)\n"
       "(options: none)\n"},
      {"both, every option",
       "units = mm\nheader = yes\nsweep = trimmed\ndirection = both\nreverse offset = -0.05\nskip blank = 10\n"
       "mirror = x\nnegative = yes\npasses = 2\ndpi = picture\n",
       "G21\n(made by vemo 1.1.0)\n(picture board.png, 709 x 472 pixels)\n(600 dpi: a pixel is 0.04233333 mm)\n"
       "(area 30.01 x 19.98 mm, 36.01 x 19.98 mm with overscan 3 mm)\n"
       "(X compensation 0.08 mm, Y compensation 1 row)\n(laser mode M4, power S800, speed F2400)\n"
       "(options: sweep trimmed, direction both, reverse offset -0.05 mm,)\n"
       "(skip blank 10 mm, mirror x, negative yes, passes 2, units mm, dpi picture)\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(programHead(exampleSettings(), optionsOf(c.options), facts), c.head) << c.name;
}

// Every line fits an 80-character line buffer, and no comment holds a
// parenthesis or a byte a controller refuses, whatever the names and texts.
TEST(ProgramHeader, CommentsControllersTake) {
  Settings s = exampleSettings();
  // These parentheses lie within the first 74 characters of the laser line, so they must be
  // replaced; those of the long picture name fall past its cut.
  s.powerCommand = "S800 (full) " + std::string(100, 'x');
  s.laserModeCommand = "M4\t\x01\xc3\xa9";
  const std::string head =
      programHead(s, optionsOf("header = yes\nunits = mm\n"), {std::string(200, 'n') + "(1).png", 3, 4, "1.1.0"});
  std::istringstream lines(head);
  int count = 0;
  // count goes up in the loop head, so G21 is counted although the body skips it.
  for (std::string line; std::getline(lines, line); ++count) {
    // getline() drops the line feed; the 1 puts it back into the length.
    EXPECT_LE(line.size() + 1, kLongestCommentLine) << line;
    if (line == "G21") continue;
    // Ends the test at a shorter line, for which size() - 2 below would wrap around.
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(line.front(), '(') << line;
    EXPECT_EQ(line.back(), ')') << line;
    const std::string inside = line.substr(1, line.size() - 2);
    EXPECT_EQ(inside.find_first_of("()"), std::string::npos) << line;
    for (char c : inside) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << line;
  }
  EXPECT_EQ(count, 8);  // G21 and seven comments: long texts are cut, not wrapped
  EXPECT_EQ(commentLine("laser mode M4\t(x)"), "(laser mode M4?[x])\n");
  // 80 characters are over the room of 77, so 74 stay and three dots follow.
  EXPECT_EQ(commentLine(std::string(80, 'a')), "(" + std::string(74, 'a') + "...)\n");
}

}  // namespace
}  // namespace vemo
