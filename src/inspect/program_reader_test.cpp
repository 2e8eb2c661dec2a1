/*
 * Holds the strict reader to exact results: whole programs go through readProgramText, and what
 * comes out is compared with literal text. Good programs are checked from two sides, by the moves
 * as MotionLog writes them down and by the ProgramText that the reading returns. Bad programs form
 * one table, each with the full message its MalformedProgram must carry. Many programs are put
 * together from kHeader, some body lines and kTrailer, so the line numbers in the expected texts
 * depend on how many lines those constants have.
 */
#include "inspect/program_reader.h"

#include <gtest/gtest.h>

#include "support/program_text.h"

namespace vemo::inspect {
namespace {

// Every motion as one line of text, to compare whole readings at once.
class MotionLog : public MotionSink {
 public:
  void motion(const Motion& m) override {
    // Indexed by the value of Motion::Source, so the order must be that of the enum: kRapid is 0
    // and kMove is 1.
    const char* source[] = {"G0", "move"};
    char line[160];
    // The text is written out at once, because its pointer holds only during this call. A null
    // pointer becomes a bare -, which keeps it apart from an empty text, printed as a pair of
    // quotes. A line of more than 159 characters would be cut and lose its line feed, so the texts
    // in these programs have to stay short.
    std::snprintf(line, sizeof line, "%llu %s %s%s %g,%g>%g,%g power %d text %s\n",
                  static_cast<unsigned long long>(m.line), source[static_cast<int>(m.source)],
                  m.rapid ? "rapid" : "feed", m.rowStart ? " row" : "", m.fromX, m.fromY, m.toX, m.toY, m.power,
                  m.text ? vemo::quoted(*m.text).c_str() : "-");
    log += line;
  }
  std::string log;
};

const std::string kHeader = "G90\nG0 X0 Y0 F1200\nM4\nM8\n";
const std::string kTrailer = "M5\nM9\nM2\n";

TEST(ProgramReader, ReadsTheWorkedExampleMoveByMove) {
  MotionLog log;
  ProgramText text = testing::readProgramText(kHeader +
                                                  "G1 X1.55 S0\nX1.7 S1000\nX2.8 S0\nG0 X0 Y0.1\n"
                                                  "G1 X1.15 S0\nX1.25 S1000\nX2.8 S0\nG0 X0 Y0.2\n"
                                                  "G1 X2.8 S0\nG0 X0 Y0.3\n" +
                                                  kTrailer,
                                              {&log});
  // The header's rapid move is logged although it goes nowhere, from 0,0 to 0,0. From then on each
  // move starts where the one before ended, and a move without a Y word keeps its Y, so here Y
  // changes on the G0 lines alone.
  EXPECT_EQ(log.log,
            "2 G0 rapid 0,0>0,0 power -1 text \"F1200\"\n"
            "5 move feed row 0,0>1.55,0 power -1 text \"S0\"\n"
            "6 move feed 1.55,0>1.7,0 power 0 text \"S1000\"\n"
            "7 move feed 1.7,0>2.8,0 power -1 text \"S0\"\n"
            "8 G0 rapid 2.8,0>0,0.1 power -1 text -\n"
            "9 move feed row 0,0.1>1.15,0.1 power -1 text \"S0\"\n"
            "10 move feed 1.15,0.1>1.25,0.1 power 0 text \"S1000\"\n"
            "11 move feed 1.25,0.1>2.8,0.1 power -1 text \"S0\"\n"
            "12 G0 rapid 2.8,0.1>0,0.2 power -1 text -\n"
            "13 move feed row 0,0.2>2.8,0.2 power -1 text \"S0\"\n"
            "14 G0 rapid 2.8,0.2>0,0.3 power -1 text -\n");
  // 4 lines of header, 4 + 4 + 2 of rows and 3 of trailer.
  EXPECT_EQ(text.lines, 17u);
  EXPECT_EQ(text.bytes, 141u);  // 25 header, 42 + 43 + 22 rows, 9 trailer
  EXPECT_EQ(text.speedText, "F1200");
  EXPECT_EQ(text.laserModeText, "M4");
  // Both burning moves carry S1000; the second is matched to the entry the first one made, so both
  // are logged with power 0 and the list keeps one text.
  EXPECT_EQ(text.powerTexts, std::vector<std::string>{"S1000"});
  EXPECT_EQ(text.longLines, 0u);
}

// The texts come from the settings and may be anything: empty, with spaces,
// with words the reader would not accept on a line of its own.
TEST(ProgramReader, LearnsTheCopiedTextsWhateverTheyAre) {
  MotionLog log;
  ProgramText text = testing::readProgramText(
      "G90\nG0 X0 Y0.042 \n\nM8\n"
      "G1 X1 S1000 ; burn\nX2 \nX3 S0\nX4 S1000 ; burn\nX-0.5 S0\nG0 X0 Y0.084\n" +
          kTrailer,
      {&log});
  EXPECT_EQ(text.speedText, "");
  EXPECT_EQ(text.laserModeText, "");
  EXPECT_EQ(text.powerTexts, (std::vector<std::string>{"S1000 ; burn", ""}));
  EXPECT_EQ(log.log,
            "2 G0 rapid 0,0>0,0.042 power -1 text \"\"\n"
            "5 move feed row 0,0.042>1,0.042 power 0 text \"S1000 ; burn\"\n"
            "6 move feed 1,0.042>2,0.042 power 1 text \"\"\n"
            "7 move feed 2,0.042>3,0.042 power -1 text \"S0\"\n"
            "8 move feed 3,0.042>4,0.042 power 0 text \"S1000 ; burn\"\n"
            "9 move feed 4,0.042>-0.5,0.042 power -1 text \"S0\"\n"
            "10 G0 rapid -0.5,0.042>0,0.084 power -1 text -\n");
}

// An X move after G0 runs at rapid rate, also when it burns.
TEST(ProgramReader, KeepsTheMotionModeInForce) {
  MotionLog log;
  testing::readProgramText(kHeader + "X1 S0\nX2 S1000\nG1 X3 S0\nX4 S1000\nG0 X0 Y0.1\nX1 S1000\n" + kTrailer, {&log});
  EXPECT_EQ(log.log,
            "2 G0 rapid 0,0>0,0 power -1 text \"F1200\"\n"
            "5 move rapid 0,0>1,0 power -1 text \"S0\"\n"
            "6 move rapid 1,0>2,0 power 0 text \"S1000\"\n"
            "7 move feed row 2,0>3,0 power -1 text \"S0\"\n"
            "8 move feed 3,0>4,0 power 0 text \"S1000\"\n"
            "9 G0 rapid 4,0>0,0.1 power -1 text -\n"
            "10 move rapid 0,0.1>1,0.1 power 0 text \"S1000\"\n");
}

// A blank span crossed rapidly along the row: with the laser set off, as
// the converter writes it, or without, as earlier versions did.
TEST(ProgramReader, ReadsRapidMovesAlongTheRow) {
  MotionLog log;
  testing::readProgramText(
      kHeader + "G0 X0.5 Y0\nG1 X1 S0\nX2 S1000\nG0 X5 S0\nG1 X6 S1000\nG0 X8\nG1 X9 S0\n" + kTrailer, {&log});
  EXPECT_EQ(log.log,
            "2 G0 rapid 0,0>0,0 power -1 text \"F1200\"\n"
            "5 G0 rapid 0,0>0.5,0 power -1 text -\n"
            "6 move feed row 0.5,0>1,0 power -1 text \"S0\"\n"
            "7 move feed 1,0>2,0 power 0 text \"S1000\"\n"
            "8 G0 rapid 2,0>5,0 power -1 text \"S0\"\n"
            "9 move feed 5,0>6,0 power 0 text \"S1000\"\n"
            "10 G0 rapid 6,0>8,0 power -1 text -\n"
            "11 move feed 8,0>9,0 power -1 text \"S0\"\n");
}

// A line of 80 characters and its line feed overflow an 80-byte buffer.
// G21 right after G90 and comment lines before the first move: what a
// program of units = mm and header = yes says of itself.
TEST(ProgramReader, ReadsTheUnitsAndTheHeaderComments) {
  // Dropping the header's own G90 lets G21 and the comments stand between G90 and the G0 line, the
  // one place where the reader takes them as header facts.
  const ProgramText text = testing::readProgramText(
      "G90\nG21\n(made by vemo 1.1.0)\n(600 dpi: a pixel is 0.04233333 mm)\n" + kHeader.substr(4) + kTrailer, {});
  EXPECT_TRUE(text.millimetres);
  EXPECT_EQ(text.headerComments, (std::vector<std::string>{"made by vemo 1.1.0", "600 dpi: a pixel is 0.04233333 mm"}));
  EXPECT_EQ(text.comments, 2u);
  // The same header without the optional lines, to show that the flag and the list stay at their
  // defaults.
  const ProgramText plain = testing::readProgramText(kHeader + kTrailer, {});
  EXPECT_FALSE(plain.millimetres);
  EXPECT_TRUE(plain.headerComments.empty());
}

TEST(ProgramReader, CountsLinesBytesAndLinesTooLongForTheController) {
  // The fixed parts, "X1." and " S0", take 6 characters and zeros fill the rest, so the number
  // stays 1 at every length. A length below 6 would wrap round to a huge count of zeros.
  auto moveOfLength = [](std::size_t length) { return "X1." + std::string(length - 6, '0') + " S0"; };
  ProgramText text = testing::readProgramText(kHeader + "G1 X0 S0\n" + moveOfLength(79) + "\n" + moveOfLength(80) +
                                                  "\n" + moveOfLength(81) + "\nG0 X0 Y0.1\nM5\nM9\nM2",
                                              {});
  EXPECT_EQ(text.longLines, 2u);
  EXPECT_EQ(text.firstLongLine, 7u);
  EXPECT_EQ(text.lines, 12u);
  EXPECT_EQ(text.bytes, kHeader.size() + 9 + 80 + 81 + 82 + 11 + 3 + 3 + 2);  // no line feed after M2
}

// One program the reader must refuse, and how it must say so.
struct BadProgram {
  // Becomes part of the test's name, so it must be unique in the table and made of letters, digits
  // and underscores, as GoogleTest demands.
  const char* name;
  std::string program;
  // The whole of what(), with the "line N: " that MalformedProgram puts in front.
  std::string message;
};

class ProgramReaderErrors : public ::testing::TestWithParam<BadProgram> {};

TEST_P(ProgramReaderErrors, NameTheLineAndTheFault) {
  try {
    testing::readProgramText(GetParam().program, {});
    // Reached only if nothing was thrown; without it a program wrongly accepted would pass the
    // test.
    FAIL() << "read without complaint";
  } catch (const MalformedProgram& e) {
    // The message is a std::string, so the two are compared by their characters and not as
    // pointers.
    EXPECT_EQ(e.what(), GetParam().message);
  }
}

const std::string kRow = "G1 X1.15 S0\nX1.25 S1000\nX2.8 S0\nG0 X0 Y0.1\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ProgramReaderErrors,
    ::testing::Values(
        BadProgram{"EmptyFile", "", "line 1: the program is empty"},
        BadProgram{"UnknownWord", kHeader + kRow + "Z5\n" + kTrailer, "line 9: unknown word \"Z5\""},
        BadProgram{"UnknownMotion", kHeader + "G2 X1 Y1\n" + kTrailer, "line 5: unknown word \"G2\""},
        BadProgram{"UnknownWordAfterRapid", kHeader + "G0 X0 Y0.1 F1200\n" + kTrailer,
                   "line 5: unknown word \"F1200\" after \"Y0.1\""},
        // Along the row only the laser set off may follow the X word.
        BadProgram{"BurningRapidAlongTheRow", kHeader + "G0 X5 S800\n" + kTrailer,
                   "line 5: expected a Y word after \"X5\", found \"S800\""},
        BadProgram{"YWordOnAMove", kHeader + "G1 Y3 S0\n" + kTrailer,
                   "line 5: expected an X word after G1, found \"Y3\""},
        BadProgram{"BareG1", kHeader + "G1\n" + kTrailer, "line 5: unknown word \"G1\""},
        BadProgram{"EmptyLine", kHeader + kRow + "\n" + kTrailer, "line 9: empty line"},
        BadProgram{"BadNumberTwoPoints", kHeader + "G1 X1.2.3 S0\n" + kTrailer, "line 5: bad number \"X1.2.3\""},
        BadProgram{"BadNumberNoDigitsBeforePoint", kHeader + kRow + "G0 X0 Y.2\n" + kTrailer,
                   "line 9: bad number \"Y.2\""},
        BadProgram{"BadNumberExponent", kHeader + "X1e3 S0\n" + kTrailer, "line 5: bad number \"X1e3\""},
        BadProgram{"BadNumberTrailingPoint", kHeader + "X-1. S0\n" + kTrailer, "line 5: bad number \"X-1.\""},
        BadProgram{"BadNumberNone", kHeader + "X S0\n" + kTrailer, "line 5: bad number \"X\""},
        BadProgram{"BadNumberInHeader", "G90\nG0 X0 Y0,1 F1200\nM4\nM8\n" + kTrailer, "line 2: bad number \"Y0,1\""},
        BadProgram{"MoveWithoutText", kHeader + "G1 X1.7\n" + kTrailer,
                   "line 5: \"X1.7\" has no text after it (S0 or a power text)"},
        BadProgram{"NoTrailer", kHeader + kRow, "line 9: the program ends without its trailer M5, M9, M2"},
        BadProgram{"TrailerCut", kHeader + kRow + "M5\nM9\n", "line 11: the program ends without M2"},
        BadProgram{"TrailerOutOfOrder", kHeader + kRow + "M5\nM2\n", "line 10: expected M9, found \"M2\""},
        BadProgram{"TextAfterTrailer", kHeader + kRow + kTrailer + "G0 X0 Y0\n",
                   "line 12: text after M2: \"G0 X0 Y0\""},
        BadProgram{"HeaderOnly", "G90\nG0 X0 Y0 F1\n", "line 3: the program ends without the rest of its header"},
        BadProgram{"NotAbsolute", "G91\n" + kHeader.substr(4) + kTrailer, "line 1: expected G90, found \"G91\""},
        BadProgram{"NoSpeedText", "G90\nG0 X0 Y0\nM4\nM8\n" + kTrailer,
                   "line 2: expected a space and the speed text after \"Y0\""},
        BadProgram{"NoCoolant", "G90\nG0 X0 Y0 F1\nM4\nM3\n" + kTrailer, "line 4: expected M8, found \"M3\""},
        BadProgram{"UnitsAfterTheHeaderComments", "G90\n(header)\nG21\nG0 X0 Y0 F1\nM4\nM8\n" + kTrailer,
                   "line 3: expected G0 X.. Y.. and the speed text, found \"G21\""},
        BadProgram{"UnitsInTheBody", kHeader + "G21\n" + kTrailer, "line 5: unknown word \"G21\""},
        BadProgram{"InchesAfterG90", "G90\nG20\nG0 X0 Y0 F1\nM4\nM8\n" + kTrailer,
                   "line 2: expected G0 X.. Y.. and the speed text, found \"G20\""},
        BadProgram{"HeaderCommentNotClosed", "G90\n(made by\nG0 X0 Y0 F1\n",
                   "line 2: a comment without its closing parenthesis: \"(made by\""},
        BadProgram{"CarriageReturns", "G90\r\nG0 X0 Y0 F1\r\n", "line 1: expected G90, found \"G90\\r\""},
        // Beyond a kilometre either way, where the job time and the frame
        // would count for ever.
        BadProgram{"CoordinateOfThirtyDigits", kHeader + "G1 X99999999999999999999999999999 S0\n" + kTrailer,
                   "line 5: coordinate beyond the reach of any machine (1000000 mm): "
                   "\"X99999999999999999999999999999\""},
        BadProgram{"CoordinateJustPastTheReach", kHeader + kRow + "G0 X0 Y-1000000.001\n" + kTrailer,
                   "line 9: coordinate beyond the reach of any machine (1000000 mm): \"Y-1000000.001\""},
        BadProgram{"CoordinateInTheHeader", "G90\nG0 X1000001 Y0 F1\nM4\nM8\n" + kTrailer,
                   "line 2: coordinate beyond the reach of any machine (1000000 mm): \"X1000001\""},
        BadProgram{"LineLongerThanAnyProgramHolds", kHeader + kRow + "X1 S" + std::string(kLongestLine, '7') + "\n",
                   "line 9: line longer than 65600 bytes, which no program of the converter writes"}),
    [](const ::testing::TestParamInfo<BadProgram>& info) { return info.param.name; });

}  // namespace
}  // namespace vemo::inspect
