/*
 * Checks the options reader in two layers: parseOptions on text alone, and readOptionsFile on real
 * paths in a scratch folder. describe() flattens a whole reading into one line, so a case compares
 * every option at once and shows a stray change to a key it never mentioned. A reading with a
 * problem is described by the problem's kind and key alone; line numbers and values have a test of
 * their own.
 */
#include "settings/options.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "settings/settings.h"
#include "support/process.h"

namespace vemo {
namespace {

// Written out again here, since the reader's own table is private to its source file. The order
// must be that of OptionKey, because describe() uses one index for this table and for `given`.
constexpr const char* kKeyNames[kOptionKeyCount] = {"sweep",    "direction", "reverse offset", "skip blank", "mirror",
                                                    "negative", "passes",    "units",          "header",     "dpi"};

// The options as one line of text, to compare whole readings at once.
std::string describe(const OptionsReading& reading) {
  if (reading.problem) {
    // In the order of OptionsProblem::Kind, whose value is the index.
    const char* kinds[] = {"unreadable", "unknown", "bad value", "repeated"};
    return std::string(kinds[reading.problem->kind]) + " \"" + reading.problem->key + "\"";
  }
  const Options& o = reading.options;
  // Keys are listed in the enum's order, not the file's: "passes" given before "reverse offset"
  // still comes after it.
  std::string given;
  for (int i = 0; i < kOptionKeyCount; ++i)
    if (o.given[i]) given += std::string(given.empty() ? "" : ",") + kKeyNames[i];
  char text[200];
  // %g shows an offset of 0.05 as "0.05", while std::to_string always writes six decimals, so a
  // skip of 5 reads "5.000000". The letter for the mirror is picked by the enum's value, so "nxy"
  // must keep the order of Mirror.
  std::snprintf(text, sizeof text, "%s %s offset %g skip %s mirror %c negative %d passes %d given [%s]",
                o.sweep == Sweep::kFull ? "full" : "trimmed", o.direction == Direction::kOneWay ? "one-way" : "both",
                static_cast<double>(o.reverseOffsetMm), o.skipBlankMm ? std::to_string(*o.skipBlankMm).c_str() : "none",
                "nxy"[static_cast<int>(o.mirror)], o.negative, o.passes, given.c_str());
  // What the program says of itself, where it says anything.
  return std::string(text) + (o.unitsMm ? " units mm" : "") + (o.header ? " header" : "") +
         (o.dpiOfPicture ? " dpi of the picture" : "");
}

// Each text is a whole file. The accepted ones end with the list of keys given, which tells a key
// set to its default, such as "passes = 1", from one left out. The refused ones expect the key in
// the file's own spelling, so "Sweep = fast" reports "Sweep".
TEST(OptionsFile, ReadsEveryKey) {
  const struct {
    const char* text;
    const char* reading;
  } cases[] = {
      {"", "full one-way offset 0 skip none mirror n negative 0 passes 1 given []"},
      {"' only a comment\n\n   \n", "full one-way offset 0 skip none mirror n negative 0 passes 1 given []"},
      {"sweep = trimmed\ndirection = both\nreverse offset = 0.05\nskip blank = 5\nmirror = x\nnegative = yes\n"
       "passes = 3\n",
       "trimmed both offset 0.05 skip 5.000000 mirror x negative 1 passes 3 "
       "given [sweep,direction,reverse offset,skip blank,mirror,negative,passes]"},
      // Case, blanks, CR LF, trailing remarks and a byte-order mark do not count.
      {"\xEF\xBB\xBF  SWEEP=Trimmed ' shorter\r\n\tReverse   Offset\t=  -0.1  \r\nMirror = Y",
       "trimmed one-way offset -0.1 skip none mirror y negative 0 passes 1 given [sweep,reverse offset,mirror]"},
      {"sweep = full\ndirection = one-way\nmirror = none\nnegative = no\npasses = 1\nskip blank = 0\n",
       "full one-way offset 0 skip 0.000000 mirror n negative 0 passes 1 "
       "given [sweep,direction,skip blank,mirror,negative,passes]"},
      {"passes = 100\nreverse offset = +100\nskip blank = .5",
       "full one-way offset 100 skip 0.500000 mirror n negative 0 passes 100 given [reverse offset,skip blank,passes]"},
      // What the program says of itself.
      {"Units = MM\nheader = Yes\ndpi = Picture\n",
       "full one-way offset 0 skip none mirror n negative 0 passes 1 given [units,header,dpi] units mm header dpi of "
       "the picture"},
      {"units = none\nheader = no\ndpi = settings\n",
       "full one-way offset 0 skip none mirror n negative 0 passes 1 given [units,header,dpi]"},
      {"units = inch\n", "bad value \"units\""},
      {"header = on\n", "bad value \"header\""},
      {"dpi = 600\n", "bad value \"dpi\""},
      // A zero written with a minus sign is zero.
      {"skip blank = -0\nreverse offset = -0.0\n",
       "full one-way offset 0 skip 0.000000 mirror n negative 0 passes 1 given [reverse offset,skip blank]"},
      // What stops the run, with the key as the file writes it.
      {"speed = 5\n", "unknown \"speed\""},
      {"Sweep = fast\n", "bad value \"Sweep\""},
      {"sweep\n", "bad value \"sweep\""},
      {"sweep =\n", "bad value \"sweep\""},
      {"sweep = trimmed\nSWEEP = trimmed\n", "repeated \"SWEEP\""},
      {"= trimmed\n", "unknown \"\""},
      {"reverse offset = 1e-3\n", "bad value \"reverse offset\""},
      {"reverse offset = 0,05\n", "bad value \"reverse offset\""},
      {"reverse offset = 100.5\n", "bad value \"reverse offset\""},
      {"reverse offset = nan\n", "bad value \"reverse offset\""},
      {"skip blank = -1\n", "bad value \"skip blank\""},
      {"skip blank = 5 mm\n", "bad value \"skip blank\""},
      {"skip blank = .\n", "bad value \"skip blank\""},
      {"passes = 0\n", "bad value \"passes\""},
      {"passes = 101\n", "bad value \"passes\""},
      {"passes = 2.5\n", "bad value \"passes\""},
      {"passes = +2\n", "bad value \"passes\""},
      {"negative = true\n", "bad value \"negative\""},
      {"mirror = xy\n", "bad value \"mirror\""},
      {"skipblank = 5\n", "unknown \"skipblank\""},
      // The first problem stops the reading.
      {"mirror = z\nspeed = 1\n", "bad value \"mirror\""},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(parseOptions(c.text)), c.reading) << c.text;
}

// A problem names its line, blank and remark lines counted, and what the
// line gave.
TEST(OptionsFile, ProblemsNameTheirLine) {
  const OptionsReading repeated = parseOptions("' shorter\nmirror = x\n\n  MIRROR = y\n");
  ASSERT_TRUE(repeated.problem);
  EXPECT_EQ(repeated.problem->line, 4u);
  EXPECT_EQ(repeated.problem->firstLine, 2u);
  // The value reported is what is left once the remark and the blanks around it are gone.
  const OptionsReading bad = parseOptions("sweep = full\r\npasses = 2.5 ' twice and a half\n");
  ASSERT_TRUE(bad.problem);
  EXPECT_EQ(bad.problem->line, 2u);
  EXPECT_EQ(bad.problem->value, "2.5");
  EXPECT_TRUE(bad.problem->hasValue);
  // A byte-order mark does not hide the key or move the line count, and a line without "=" is told
  // from one with an empty value.
  const OptionsReading none = parseOptions("\xEF\xBB\xBFpasses\n");
  ASSERT_TRUE(none.problem);
  EXPECT_EQ(none.problem->line, 1u);
  EXPECT_FALSE(none.problem->hasValue);
  // Two blanks inside a key count as one.
  EXPECT_EQ(optionKeyNamed("Skip  Blank"), OptionKey::kSkipBlank);
  EXPECT_STREQ(optionValues(OptionKey::kPasses), "a whole number from 1 to 100");
}

TEST(OptionsFile, MissingUnreadableAndPresent) {
  testing::ScratchDir dir;
  // No reading at all, which callers can tell from a reading with a problem.
  EXPECT_FALSE(readOptionsFile((dir / "VemoOptions.cfg").c_str()));
  // Here lstat finds the link and it is open that reports the missing target, so this takes a
  // different path through the reader than the check before.
  std::filesystem::create_symlink("nowhere.cfg", dir / "VemoOptions.cfg");
  EXPECT_FALSE(readOptionsFile((dir / "VemoOptions.cfg").c_str())) << "a link to nothing is no file";
  // Removes the link itself; the name has to be free for the folder.
  std::filesystem::remove(dir / "VemoOptions.cfg");
  std::filesystem::create_directory(dir / "VemoOptions.cfg");
  std::optional<OptionsReading> folder = readOptionsFile((dir / "VemoOptions.cfg").c_str());
  ASSERT_TRUE(folder);
  // The key is empty because the problem concerns the file, not one of its lines.
  EXPECT_EQ(describe(*folder), "unreadable \"\"");
  std::filesystem::remove(dir / "VemoOptions.cfg");
  testing::writeFile(dir / "VemoOptions.cfg", "passes = 2\n");
  std::optional<OptionsReading> present = readOptionsFile((dir / "VemoOptions.cfg").c_str());
  ASSERT_TRUE(present);
  EXPECT_EQ(present->options.passes, 2);
}

// A FIFO would hang the run, a device or an endless file take the memory:
// only a regular file of at most kMostSettingsFileBytes is read.
TEST(OptionsFile, OnlyARegularFileWithinTheBoundIsRead) {
  testing::ScratchDir dir;
  const std::string path = dir / "VemoOptions.cfg";
  // Reads the path afresh at each call, so the same lambda serves each kind of file put there.
  // "none" stands for no file, which must not be mixed up with "unreadable".
  const auto reading = [&path] {
    std::optional<OptionsReading> r = readOptionsFile(path.c_str());
    return r ? describe(*r) : "none";
  };
  // No process opens the other end, so an open that waited for a writer would hang the test
  // instead of failing it.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_EQ(reading(), "unreadable \"\"") << "a FIFO without a writer";
  std::filesystem::remove(path);
  // The device opens without error and its zeros never end; it is refused for its type, before a
  // byte is read.
  std::filesystem::create_symlink("/dev/zero", path);
  EXPECT_EQ(reading(), "unreadable \"\"") << "a link to a device";
  std::filesystem::remove(path);
  const std::string passes = "passes = 2\n";
  // Newlines fill the file up to the bound and the one setting comes last, so passes is 2 only if
  // the text was read to its very end.
  testing::writeFile(path, std::string(kMostSettingsFileBytes - passes.size(), '\n') + passes);
  EXPECT_EQ(reading(), "full one-way offset 0 skip none mirror n negative 0 passes 2 given [passes]") << "at the bound";
  // One more newline and the same setting: the whole file is refused, not cut at the bound and
  // read in part.
  testing::writeFile(path, std::string(kMostSettingsFileBytes + 1 - passes.size(), '\n') + passes);
  EXPECT_EQ(reading(), "unreadable \"\"") << "one byte past the bound";
}

}  // namespace
}  // namespace vemo
