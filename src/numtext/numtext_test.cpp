/*
 * Checks the number writing and reading functions against fixed tables and, in bulk, against the C
 * library's printf and strtod. The format and parse tables sit behind two shared check functions,
 * so the locale test can run the same rows again under a decimal comma. The bulk tests take printf
 * or strtod as their reference and therefore need the C locale, which is why the locale test puts
 * back the locale it found. Read results are compared through a bitwise helper, because plain
 * equality cannot tell -0 from 0 and fails on NaN.
 */
#include "numtext/numtext.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vemo {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
// The smallest positive double, about 4.94e-324. Half of it is the tie between this value and
// zero, which the parse rows around 2.47e-324 approach from both sides.
constexpr double kMinSubnormal = std::numeric_limits<double>::denorm_min();

// Equal bit for bit; any two not-a-number values with the same sign count as
// equal, since the fraction bits of a NaN read from text are left open.
::testing::AssertionResult sameDouble(double expected, double actual) {
  // With ==, an expected -0.0 would accept 0.0. The bit patterns differ in the sign bit, so the
  // sign of a zero is tested too. A NaN where a number is expected also fails, as its bits match
  // no number.
  const bool same = std::isnan(expected)
                        ? std::isnan(actual) && std::signbit(expected) == std::signbit(actual)
                        : std::bit_cast<std::uint64_t>(expected) == std::bit_cast<std::uint64_t>(actual);
  if (same) return ::testing::AssertionSuccess();
  char text[96];
  std::snprintf(text, sizeof text, "expected %.17g (%a), got %.17g (%a)", expected, expected, actual, actual);
  return ::testing::AssertionFailure() << text;
}

// What "%.Pg" gives; the process runs in the C locale unless a test says
// otherwise.
std::string printfGeneral(double value, int precision) {
  char text[64];
  // snprintf returns the length of the whole text, even if it had to cut it, and that length is
  // used unchecked to build the string. Callers must keep the precision small: the largest used
  // here, 25, gives at most 32 characters.
  const int size = std::snprintf(text, sizeof text, "%.*g", precision, value);
  return std::string(text, static_cast<std::size_t>(size));
}

std::string generalText(double value, int precision) {
  char text[kMaxNumberText];
  // The text is bounded by the returned end pointer, not by a NUL. The call fills the buffer while
  // the arguments are evaluated, before the string constructor copies from it.
  return std::string(text, formatGeneralTo(text, value, precision));
}

// ---------------------------------------------------------------------------
// Writing

struct SingleCase {
  float value;
  const char* text;
};

struct DoubleCase {
  double value;
  const char* text;
};

// With 7 digits, fixed notation covers decimal exponents -4 to 6. So 0.0001 and 9999999 stay
// fixed, while 0.00001 (exponent -5) and 16777216 (exponent 7) take the exponent form, the latter
// rounded to 1.677722e+07.
const SingleCase kFormatSingleCases[] = {
    {0.1f, "0.1"},
    {12.345f, "12.345"},
    {600.0f, "600"},
    {-2.5f, "-2.5"},
    {static_cast<float>(25.4L / 600.0L), "0.04233333"},
    {0.0001f, "0.0001"},
    {0.00001f, "1e-05"},
    {16777216.0f, "1.677722e+07"},
    {0.0f, "0"},
    {-0.0f, "-0"},
    {1.0f, "1"},
    {9999999.0f, "9999999"},  // largest exponent still in fixed notation
    {10000000.0f, "1e+07"},
    {9.9999996f, "10"},  // the carry out of the first digit
    {0.001f, "0.001"},
    {0.00012345678f, "0.0001234568"},
    {123456.789f, "123456.8"},
    {0.5f, "0.5"},
    {FLT_MAX, "3.402823e+38"},
    {FLT_MIN, "1.175494e-38"},
    {std::numeric_limits<float>::denorm_min(), "1.401298e-45"},
    {std::numeric_limits<float>::infinity(), "inf"},
    {-std::numeric_limits<float>::infinity(), "-inf"},
    {std::numeric_limits<float>::quiet_NaN(), "nan"},
    {-std::numeric_limits<float>::quiet_NaN(), "-nan"},
};

// Sixteen digits can expose the nearest double behind a short decimal. Doubles near 8.466 lie
// about 1.8e-15 apart, so the stored value can miss by more than half a unit of the 16th digit and
// gives 8.465999999999999; 52.333 still rounds back to itself. The fixed notation ends at exponent
// 15: 1e15 is written out, 1e16 is not.
const DoubleCase kFormatDoubleCases[] = {
    {0.1, "0.1"},
    {0.042, "0.042"},
    {52.333, "52.333"},
    {1.0, "1"},
    {8.466, "8.465999999999999"},
    {0.084, "0.08400000000000001"},
    {0.0, "0"},
    {-0.0, "-0"},
    {-12.5, "-12.5"},
    {1e15, "1000000000000000"},
    {9999999999999998.0, "9999999999999998"},
    {1e16, "1e+16"},
    {0.0001, "0.0001"},
    {0.00001, "1e-05"},
    {1e100, "1e+100"},
    {1e-100, "1e-100"},
    {-1.2345678901234567e-308, "-1.234567890123457e-308"},
    {DBL_MAX, "1.797693134862316e+308"},
    {kMinSubnormal, "4.940656458412465e-324"},
    {kInf, "inf"},
    {-kInf, "-inf"},
    {kNan, "nan"},
    {-kNan, "-nan"},
};

// Runs each row through the string form and the buffer form, so the two cannot drift apart. The
// expected texts are literals, which keeps the check valid under any process locale.
void checkFormatTables() {
  for (const auto& c : kFormatSingleCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, formatSingle(c.value));
    char text[kMaxNumberText];
    EXPECT_EQ(c.text, std::string(text, formatSingleTo(text, c.value)));
  }
  for (const auto& c : kFormatDoubleCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, formatDouble(c.value));
    char text[kMaxNumberText];
    EXPECT_EQ(c.text, std::string(text, formatDoubleTo(text, c.value)));
  }
}

TEST(NumberTextFormat, MachineProgramForms) { checkFormatTables(); }

// The blank follows the sign bit, not a comparison with zero: -0.0f equals 0 but must give "-0"
// without a blank. Infinity and NaN with a clear sign bit get the blank as well.
TEST(NumberTextFormat, ConsoleSingle) {
  const SingleCase cases[] = {
      {600.0f, " 600"},
      {0.1f, " 0.1"},
      {-2.5f, "-2.5"},
      {0.0f, " 0"},
      {-0.0f, "-0"},
      {0.00001f, " 1e-05"},
      {-16777216.0f, "-1.677722e+07"},
      {std::numeric_limits<float>::infinity(), " inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
      {std::numeric_limits<float>::quiet_NaN(), " nan"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, consoleSingle(c.value));
}

// The extremes matter here: -128 has no positive counterpart in eight bits, and 4294967295 does
// not fit a signed 32-bit integer. The unsigned form has no sign position, so 0 gives "0" and not
// " 0".
TEST(NumberTextFormat, ConsoleIntegers) {
  const struct {
    std::int8_t value;
    const char* text;
  } byteCases[] = {{0, " 0"}, {2, " 2"}, {127, " 127"}, {-1, "-1"}, {-128, "-128"}, {-10, "-10"}};
  for (const auto& c : byteCases) EXPECT_EQ(c.text, consoleByte(c.value));

  const struct {
    std::uint32_t value;
    const char* text;
  } unsignedCases[] = {{0, "0"}, {640, "640"}, {4294967295u, "4294967295"}, {10, "10"}};
  for (const auto& c : unsignedCases) EXPECT_EQ(c.text, consoleUnsigned(c.value));
}

// The formatter must agree with "%.Pg" on every value, not only on the ones
// above: random bit patterns reach every exponent, the thousandths are what
// the machine program holds, and the halves are exact ties of digit P.
TEST(NumberTextFormat, AgreesWithPrintfGeneral) {
  // The seed is fixed and the standard defines the output of this engine, so each run draws the
  // same values and a mismatch can be reproduced.
  std::mt19937_64 random(20240611);
  std::vector<double> doubles;
  std::vector<float> floats;
  for (int i = 0; i < 200000; ++i) {
    // Random bits also give subnormals, infinities and NaNs. Those are compared as text later, so
    // the payload of a NaN plays no part.
    doubles.push_back(std::bit_cast<double>(random()));
    floats.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(random())));
    // Runs from -10000000000 to 9999999999, that is -10000000.000 to 9999999.999 after the
    // division. The float line below keeps only the remainder by 10000000, giving -9999.999 to
    // 9999.999.
    const auto thousandths = static_cast<std::int64_t>(random() % 20000000000) - 10000000000;
    doubles.push_back(static_cast<double>(thousandths) / 1000.0);
    floats.push_back(static_cast<float>(static_cast<double>(thousandths % 10000000) / 1000.0));
    // Exact ties at digit 7 (x.5 with 7 integer digits) and digit 16.
    floats.push_back(static_cast<float>(1000000 + random() % 7388607) + 0.5f);
    doubles.push_back(static_cast<double>(1000000 + random() % 9000000) + 0.5);
    // The same limit for doubles: the sum stays below 4e15, under 2^52, so the half is exact
    // behind 16 integer digits.
    doubles.push_back(static_cast<double>(1000000000000000 + random() % 3000000000000000) + 0.5);
  }
  // The exponents run past both ends of the double range, so pow also yields zero and infinity,
  // with subnormals in between. The factor 0.99999995 lies next to the halfway point at 7 digits,
  // where a carry would turn all the nines into a 1 and raise the exponent.
  for (int e = -330; e <= 310; ++e) {
    for (double m : {1.0, 5.0, 9.5, 9.9999999999999995, 0.99999995}) {
      doubles.push_back(m * std::pow(10.0, e));
    }
  }
  for (float f : floats) doubles.push_back(static_cast<double>(f));

  int mismatches = 0;
  for (double d : doubles) {
    for (int precision : {7, 16}) {
      const std::string expected = printfGeneral(d, precision);
      const std::string actual = generalText(d, precision);
      // The counter goes up only after a real difference, because && stops before it otherwise.
      // The first 20 are described, the rest only counted for the final check; the float loop
      // below shares the same counter and limit.
      if (expected != actual && ++mismatches <= 20) {
        ADD_FAILURE() << "%." << precision << "g of " << std::hexfloat << d << ": printf " << expected
                      << ", formatGeneralTo " << actual;
      }
    }
  }
  for (float f : floats) {
    const std::string expected = printfGeneral(static_cast<double>(f), 7);
    if (expected != formatSingle(f) && ++mismatches <= 20) {
      ADD_FAILURE() << "formatSingle of " << std::hexfloat << f << ": printf " << expected << ", got "
                    << formatSingle(f);
    }
  }
  EXPECT_EQ(0, mismatches);
}

// The longest texts of any precision stay within kMaxNumberText and leave
// the bytes behind it alone.
TEST(NumberTextFormat, StaysWithinItsBuffer) {
  // These values combine a minus sign with the longest exponent or with the zeros that fixed
  // notation puts in front, so they give long texts at each precision.
  const double longest[] = {-1.2345678901234567e-308, -0.00012345678901234567,  -DBL_MAX,
                            -kMinSubnormal,           -1.2345678901234567e+123, -kNan};
  for (int precision = 0; precision <= 40; ++precision) {
    for (double value : longest) {
      // Sixteen guard bytes follow the allowed space. No number text contains '#', so a write into
      // them shows up as a changed byte.
      char text[kMaxNumberText + 16];
      std::memset(text, '#', sizeof text);
      char* end = formatGeneralTo(text, value, precision);
      // An ASSERT, since the comparison below builds a string up to `end` and needs it to lie
      // within the array.
      ASSERT_LE(end - text, static_cast<std::ptrdiff_t>(kMaxNumberText));
      EXPECT_EQ(std::string(16, '#'), std::string(text + kMaxNumberText, 16));
      // Sign, 25 digits, point and "e-308" make exactly 32 bytes, which is kMaxNumberText. With
      // more digits printf's text can be longer than that, so only the bound is checked there.
      // Precision 0 is compared too, and %g treats it as 1.
      if (precision <= 25) {
        EXPECT_EQ(printfGeneral(value, precision), std::string(text, end)) << precision;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Reading

struct ParseCase {
  // A std::string and not a plain pointer, so that a row can carry a NUL in the middle and still
  // be passed on at its full length.
  std::string text;
  double value;
};

// Radix forms are expected to wrap as signed 64-bit integers and then become doubles: sixteen F
// digits give -1, and a 17th digit in front drops out. &H20000000000003 is 2^53 + 3, halfway
// between two doubles, and goes to the even one, 2^53 + 4. In "\t0x1D" the D is read as E, hence
// 0x1E or 30. Some literals are split after an escape, because "\x0e5" or "\01" would take the
// next digit into the escape.
std::vector<ParseCase> parseCases() {
  return {
      // Plain decimals and what may surround them.
      {"600", 600},
      {"   600", 600},
      {"600 dpi", 600},
      {"600dpi", 600},
      {"600 ' remark", 600},
      {"0.1", 0.1},
      {"\t5", 5},
      {" \t 5", 5},
      {"\n5", 5},
      {"\v\f\r5", 5},
      {"\t-5", -5},
      {"\x0e"
       "5",
       0},
      {"+5", 5},
      {"5.", 5},
      {".5", 0.5},
      {"-.5", -0.5},
      {"5.25", 5.25},
      {"1.2.3", 1.2},
      {"1_000", 1},
      {"0,5", 0},
      {"1,5", 1},
      {"-0", -0.0},
      {"+0", 0.0},
      {"007", 7},
      {"12345678901234567890", 12345678901234567890.0},
      {"52.333", 52.333},
      {std::string("5\0"
                   "1",
                   3),
       5},
      // Exponents; D and d are exponent letters too.
      {"5E2", 500},
      {"5e-1", 0.5},
      {"5e+1", 50},
      {"1e+0005", 1e5},
      {"1e0000000000000000000002", 100},
      {"5e", 5},
      {"5e+", 5},
      {"5e-", 5},
      {"5ex", 5},
      {"5e 1", 5},
      {".5e1", 5},
      {"5.e1", 50},
      {"1.5D3", 1500},
      {"2d2", 200},
      {"2D-1", 0.2},
      {"e5", 0},
      {"d5", 0},
      {"1e400", kInf},
      {"-1e400", -kInf},
      {"1e-400", 0.0},
      {"-1e-400", -0.0},
      {"1e99999999999999999999", kInf},
      {"1e-99999999999999999999", 0.0},
      {"1.7976931348623157e308", DBL_MAX},
      {"1.7976931348623159e308", kInf},
      {"4.9406564584124654e-324", kMinSubnormal},
      {"2.4703282292062328e-324", kMinSubnormal},
      {"2.4703282292062327e-324", 0.0},
      {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022},
      // Infinity and not-a-number.
      {"inf", kInf},
      {"Infinity", kInf},
      {"INFINITY", kInf},
      {"iNf", kInf},
      {"infinit", kInf},
      {"-inf", -kInf},
      {"+Infinity", kInf},
      {"\tinf", kInf},
      {"NaN", kNan},
      {"nan", kNan},
      {"-nan", -kNan},
      {"nan(123)", kNan},
      {"nan(", kNan},
      {"nan()", kNan},
      {"-NAN(abc)x", -kNan},
      {"in", 0},
      {"na", 0},
      {"-in", -0.0},
      // The radix forms, read before any D becomes E.
      {"&H10", 16},
      {"&HFF", 255},
      {"&hff", 255},
      {"&HDD", 221},
      {"&O17", 15},
      {"&o17", 15},
      {"&B101", 5},
      {"&b101", 5},
      {"&17", 15},
      {"&HFFFFFFFF", 4294967295.0},
      {"&HFFFFFFFFFFFFFFFF", -1},
      {"&H10000000000000001", 1},
      {"&H8000000000000000", -9223372036854775808.0},
      {"&H7FFFFFFFFFFFFFFF", 9223372036854775808.0},
      {"&H20000000000003", 9007199254740996.0},  // nearest, a tie going to even
      {"&1777777777777777777777", -1},
      {"&B" + std::string(64, '1'), -1},
      {"   &H10", 16},
      {"&H1G", 1},
      {"&H", 0},
      {"&O", 0},
      {"&O8", 0},
      {"&B102", 2},
      {"&78", 7},
      {"&8", 0},
      {"&G", 0},
      {"& 5", 0},
      {"&H 5", 0},
      {"&", 0},
      {"-&H10", -0.0},
      // "0x" at the start is 0; behind a sign or other white space it is
      // hexadecimal, and its D is an E like every other.
      {"0x10", 0},
      {"0X1p4", 0},
      {"  0x10", 0},
      {"0x", 0},
      {"+0x1p4", 16},
      {"-0x1p4", -16},
      {"-0X1P-1", -0.5},
      {"\t0x10", 16},
      {"\v0x1.8p1", 3},
      {"\t0x.8", 0.5},
      {"\t0x1p", 1},
      {"\t0x1p+", 1},
      {"\t0x1D", 30},
      {"\t0xd", 14},
      {"\t0x", 0},
      {"-0x", -0.0},
      {"-0xg", -0.0},
      {"-0x.", -0.0},
      {"+0x.p1", 0},
      // No number at all: a negative zero only when a "-" has something
      // behind it.
      {"", 0},
      {"   ", 0},
      {"abc", 0},
      {"x", 0},
      {"+x", 0},
      {"+", 0},
      {"-", 0},
      {"  -", 0},
      {"\t-", 0},
      {"-x", -0.0},
      {"- 5", -0.0},
      {"-\t5", -0.0},
      {"-.", -0.0},
      {".", 0},
      {"--5", -0.0},
      {"-+5", -0.0},
      {"+-5", 0},
      {"-e5", -0.0},
      {"\t", 0},
      {"\t\t", 0},
  };
}

void checkParseTable() {
  for (const auto& c : parseCases()) {
    // PrintToString escapes tabs, control characters and NULs, so a failing row can be recognised
    // in the output.
    EXPECT_TRUE(sameDouble(c.value, parseNumber(c.text))) << ::testing::PrintToString(c.text);
  }
}

TEST(NumberTextParse, Table) { checkParseTable(); }

// The text is a view into a longer buffer: nothing behind its end may count.
// How much of a settings line its number takes: what follows is what the
// reading left out.
TEST(NumberTextParse, LengthOfTheNumber) {
  // Lengths count leading blanks, so "   600" takes 6. An exponent letter without digits is not
  // part of the number ("5e+" takes 1), and a digit outside the radix ends it ("&B1012" takes 5).
  // Overflow does not shorten it: "1e400" takes all 5. "&X" takes 1, the ampersand alone.
  const struct {
    const char* text;
    std::size_t length;
  } cases[] = {
      {"600", 3}, {"   600", 6}, {"600 dpi", 3}, {"600dpi", 3}, {"0,08", 1},      {"0.08", 4},     {".5", 2},
      {"5.", 2},  {"1e-1", 4},   {"5e", 1},      {"5e+", 1},    {"2d2", 3},       {"1.5D3x", 5},   {"-2.5mm", 4},
      {"+5", 2},  {"\t5", 2},    {"&H1F", 4},    {"&HFFz", 4},  {"&17 ", 3},      {"&O17", 4},     {"&B1012", 5},
      {"&X", 1},  {"0x10", 0},   {"+0x1p4q", 6}, {"inf", 3},    {"Infinity!", 8}, {"nan(12)x", 7}, {"-x", 0},
      {"abc", 0}, {"", 0},       {"  ", 0},      {"10 mm", 2},  {"600 300", 3},   {"1e400", 5},
  };
  for (const auto& c : cases) EXPECT_EQ(numberLength(c.text), c.length) << c.text;
}

TEST(NumberTextParse, ReadsNothingBehindTheView) {
  // Each buffer goes on with characters that would change the result if they were read: "1e5" cut
  // to 2 bytes leaves "1e" and must give 1, not 100000. A cut can also leave a bare sign or
  // prefix, as "-" from "-5", which gives 0.
  const struct {
    const char* buffer;
    std::size_t size;
    double value;
  } cases[] = {
      {"1234", 2, 12}, {"1e5", 2, 1},     {"1e-5", 3, 1}, {"1.5", 2, 1},        {"&H1F", 3, 1},    {"&H", 1, 0},
      {"0x10", 1, 0},  {"-5", 1, 0},      {"inf", 2, 0},  {"nan(12)", 5, kNan}, {"\t0x1p4", 4, 1}, {"\t0x1p4", 3, 0},
      {"   6", 3, 0},  {"-0x1", 3, -0.0}, {"5d2", 2, 5},  {"5e+2", 3, 5},
  };
  for (const auto& c : cases) {
    // A heap copy without a NUL, so that a sanitizer sees a read past its end.
    std::vector<char> exact(c.buffer, c.buffer + c.size);
    EXPECT_TRUE(sameDouble(c.value, parseNumber(std::string_view(exact.data(), exact.size()))))
        << c.buffer << " cut to " << c.size;
    // Here the rest of the buffer really follows the view, so reading too far gives a wrong value
    // even in a build without a sanitizer.
    EXPECT_TRUE(sameDouble(c.value, parseNumber(std::string_view(c.buffer, c.size))))
        << c.buffer << " cut to " << c.size;
  }
}

// An exponent magnitude above 19999 counts as 19999, which shows only when
// the mantissa makes up for it; lines of any length are read whole.
TEST(NumberTextParse, LongLinesAndTheExponentLimit) {
  // With 19990 zeros behind the point, the following 1 stands for 10^-19991. An exponent of 20000
  // counts as 19999, so the result is 1e8 and not 1e9, while 19998 is below the limit and gives
  // 1e7. With a million zeros the digits outweigh the limited exponent, so the result is infinity
  // or zero.
  const std::string zeros19990(19990, '0');
  const std::string million(1000000, '0');
  const ParseCase cases[] = {
      {"0." + zeros19990 + "1e20000", 1e8},
      {"0." + zeros19990 + "1e19999", 1e8},
      {"0." + zeros19990 + "1e19998", 1e7},
      {"0." + zeros19990 + "1d99999999", 1e8},
      {"1" + zeros19990 + "e-20000", 1e-9},
      {"-1" + zeros19990 + "E-0000000000000000020000", -1e-9},
      {"1" + million, kInf},
      {"-0." + million + "1", -0.0},
      {"0." + million + "1e999999", 0.0},
      {"1" + million + "e-1000000", kInf},
      {std::string(1000000, ' ') + "5", 5},
      {"5" + std::string(1000000, ' ') + "1", 5},
      {"&H" + million + "1", 1},
      {"\t0x" + million + "1", 1},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(sameDouble(c.value, parseNumber(c.text))) << c.text.substr(0, 40) << "...";
  }
}

// Exact decimal texts at, just below and just above the midpoint of two
// neighbouring doubles; x87 long double holds each of these midpoints, and
// printf writes its exact decimal expansion.
TEST(NumberTextParse, RoundsCorrectlyAtTies) {
  // `tie` is the neighbour whose last fraction bit is even, the one that the exact midpoint must
  // round to.
  struct Neighbours {
    double lower, upper, tie;
  };
  const double maxBelow = std::nextafter(DBL_MAX, 0.0);
  const Neighbours pairs[] = {
      {0.0, kMinSubnormal, 0.0},
      {kMinSubnormal, 2 * kMinSubnormal, 2 * kMinSubnormal},
      {std::nextafter(DBL_MIN, 0.0), DBL_MIN, DBL_MIN},
      {1.0, std::nextafter(1.0, 2.0), 1.0},
      {std::nextafter(1.0, 2.0), std::nextafter(std::nextafter(1.0, 2.0), 2.0),
       std::nextafter(std::nextafter(1.0, 2.0), 2.0)},
      {9007199254740992.0, 9007199254740994.0, 9007199254740992.0},
      {0.1, std::nextafter(0.1, 1.0), 0.1},
      {maxBelow, DBL_MAX, maxBelow},
      {DBL_MAX, kInf, kInf},
  };
  for (const auto& p : pairs) {
    // Infinity has no midpoint with DBL_MAX, so the next step of the same size stands in for it:
    // DBL_MAX plus its distance from maxBelow, which is 2^1024. Only long double can hold that; in
    // double it would overflow.
    const long double upper = std::isinf(p.upper) ? 2.0L * static_cast<long double>(DBL_MAX) - maxBelow : p.upper;
    // The sum must be formed in long double, since a double addition would already round the
    // midpoint to one of its neighbours.
    const long double middle = (static_cast<long double>(p.lower) + upper) / 2;
    // One long double step off the midpoint is far smaller than the gap between doubles, so the
    // reader must take account of digits well beyond the 17th to choose the right neighbour.
    const struct {
      long double text;
      double value;
    } cases[] = {{middle, p.tie},
                 {std::nextafter(middle, 0.0L), p.lower},
                 {std::nextafter(middle, static_cast<long double>(INFINITY)), p.upper}};
    for (const auto& c : cases) {
      // One digit, the point, 1100 decimals and a five-character exponent come to 1107 bytes and a
      // NUL, which fits.
      std::vector<char> text(1200);
      std::snprintf(text.data(), text.size(), "%.1100Le", c.text);
      EXPECT_TRUE(sameDouble(c.value, parseNumber(text.data()))) << std::string(text.data()).substr(0, 40) << "...";
      // Rounding to nearest even is symmetric, so the negated text must give the negated value,
      // -0.0 included.
      EXPECT_TRUE(sameDouble(-c.value, parseNumber(std::string("-") + text.data())));
    }
  }
}

// Ordinary decimal texts read as strtod reads them in the C locale.
TEST(NumberTextParse, AgreesWithStrtodOnDecimals) {
  std::mt19937_64 random(7);
  int mismatches = 0;
  for (int i = 0; i < 200000; ++i) {
    const double value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) continue;
    char text[64];
    // One to twenty significant digits. Rounding up near the top of the range may give a text that
    // overflows, and then infinity is expected, as from strtod.
    std::snprintf(text, sizeof text, "%.*e", static_cast<int>(random() % 20), value);
    const double expected = std::strtod(text, nullptr);
    if (!sameDouble(expected, parseNumber(text)) && ++mismatches <= 20) {
      ADD_FAILURE() << text;
    }
    // Seventeen significant digits identify each finite double, so the original value must come
    // back; this check does not depend on strtod.
    if (!sameDouble(value, parseNumber(printfGeneral(value, 17))) && ++mismatches <= 20) {
      ADD_FAILURE() << printfGeneral(value, 17) << " does not read back";
    }
  }
  EXPECT_EQ(0, mismatches);
}

// ---------------------------------------------------------------------------
// Independence of the process locale

class ProcessLocale {
 public:
  // Passing a null pointer only asks for the current locale. The returned string may be
  // overwritten by a later setlocale call, so it is copied.
  ProcessLocale() : saved_(std::setlocale(LC_ALL, nullptr)) {}
  ~ProcessLocale() { std::setlocale(LC_ALL, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST(NumberTextLocale, SameTextsUnderACommaLocale) {
  // Must be set up before the first setlocale call below. Its destructor also runs when the test
  // leaves early through a skip or a failed ASSERT.
  ProcessLocale restore;
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8",  "de_DE",       "fr_FR.UTF-8", "fr_FR.utf8",
                         "es_ES.UTF-8", "it_IT.UTF-8", "nl_NL.UTF-8", "ru_RU.UTF-8", "pt_BR.UTF-8"};
  const char* found = nullptr;
  for (const char* name : names) {
    // setlocale returns null and changes nothing if the locale is not installed. The decimal point
    // is checked as well, because a name alone does not show that a comma is in use.
    if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
      found = name;
      break;
    }
  }
  if (!found) {
    GTEST_SKIP() << "no locale with a decimal comma is installed (tried de_DE, fr_FR, es_ES, "
                    "it_IT, nl_NL, ru_RU, pt_BR)";
  }
  SCOPED_TRACE(found);
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  // If the comma were not in force, the tables would pass without showing anything about the
  // locale, so the test stops here.
  ASSERT_STREQ("0,5", probe) << "the locale is not in force";
  EXPECT_EQ(1.5, std::strtod("1,5", nullptr)) << "the locale is not in force";

  checkFormatTables();
  checkParseTable();
}

}  // namespace
}  // namespace vemo
