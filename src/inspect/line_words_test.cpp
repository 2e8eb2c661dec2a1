/*
 * Checks lineWords on single program lines: first the numbers read for F and S, then the modes,
 * coolant, program end and axis words. A word that a line lacks must come back empty, not as 0 or
 * false.
 */
#include "inspect/line_words.h"

#include <gtest/gtest.h>

namespace vemo::inspect {
namespace {

TEST(LineWords, FeedAndPower) {
  struct Case {
    const char* text;
    std::optional<double> feed, power;
  };
  for (const Case& c : {Case{"F1200", 1200, {}}, Case{"f300", 300, {}}, Case{"S1000 F2400", 2400, 1000},
                        Case{"FAST F100", 100, {}}, Case{"F.5", 0.5, {}}, Case{"F1.5e3", 1.5, {}}, Case{"F", {}, {}},
                        Case{"", {}, {}}, Case{"S800", {}, 800}, Case{"s 8 0 0", {}, 800}, Case{"S800 (F600)", {}, 800},
                        Case{"S800 ; F600", {}, 800}, Case{"S+5", {}, 5}, Case{"S1 S2", {}, 2}, Case{"F-", {}, {}}}) {
    // A number ends at the first character that cannot belong to it: "F1.5e3" gives 1.5, not 1500.
    // Blanks do not end it, so "s 8 0 0" gives 800.
    const LineWords words = lineWords(c.text);
    EXPECT_EQ(words.feedMmPerMin, c.feed) << c.text;
    EXPECT_EQ(words.power, c.power) << c.text;
  }
}

TEST(LineWords, ModesAndAxes) {
  LineWords m3 = lineWords("M3 S1000");
  EXPECT_EQ(m3.laser, LaserState::kConstant);
  EXPECT_FALSE(m3.axisWords);
  EXPECT_EQ(lineWords("m4").laser, LaserState::kDynamic);
  EXPECT_EQ(lineWords("M5").laser, LaserState::kOff);
  EXPECT_EQ(lineWords("M8").coolant, true);
  EXPECT_EQ(lineWords("M7").coolant, true);
  EXPECT_EQ(lineWords("M9").coolant, false);
  EXPECT_TRUE(lineWords("M2").programEnd);
  EXPECT_TRUE(lineWords("M30").programEnd);
  EXPECT_FALSE(lineWords("M6").programEnd);
  EXPECT_EQ(lineWords("G0").rapid, true);
  EXPECT_EQ(lineWords("G1 X5").rapid, false);
  EXPECT_TRUE(lineWords("G1 X5").axisWords);
  // The whole number decides, not its first digits: G90 sets neither rapid nor feed motion.
  EXPECT_FALSE(lineWords("G90").rapid.has_value());
  EXPECT_FALSE(lineWords("(X5 G0)").axisWords);
  EXPECT_TRUE(lineWords("y-1").axisWords);
}

}  // namespace
}  // namespace vemo::inspect
