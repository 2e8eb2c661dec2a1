/*
 * Tests the reading of settings listings from text and from files. One complete console session
 * must fill every figure, and a short, untidy one must leave the assumed machine's values in place
 * and name the settings it lacks. Tables of bad texts and bad paths then compare the whole message
 * of the exception, so a change of wording in the reader has to be made here too.
 */
#include "inspect/machine_listing.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/process.h"

namespace vemo::inspect {
namespace {

// A listing as Grbl 1.1 prints it for "$$", saved from a sender's console
// with the command, its "ok" and a status report.
const char* const kConsole =
    "> $$\r\n"
    "$0=10\r\n$1=255\r\n$2=0\r\n$3=0\r\n$4=0\r\n$5=0\r\n$6=0\r\n$10=1\r\n$11=0.020\r\n$12=0.002\r\n$13=0\r\n"
    "$20=0\r\n$21=0\r\n$22=0\r\n$23=0\r\n$24=25.000\r\n$25=500.000\r\n$26=250\r\n$27=1.000\r\n$30=1000\r\n"
    "$31=0\r\n$32=1\r\n$100=80.000\r\n$101=100.000\r\n$102=250.000\r\n$110=8000.000\r\n$111=5000.000\r\n"
    "$112=500.000\r\n$120=800.000\r\n$121=300.000\r\n$122=10.000\r\n$130=300.000\r\n$131=200.000\r\n"
    "$132=200.000\r\nok\r\n<Idle|MPos:0.000,0.000,0.000|FS:0,0>\r\n";

TEST(MachineListing, TakesTheSettingsOfTheJobTime) {
  const MachineListing listing = readMachineListing(kConsole);
  const MachineFigures& f = listing.figures;
  // X and Y differ in each of these pairs, so figures stored under the wrong axis would show.
  EXPECT_EQ(f.maxRateMmPerMin[kX], 8000);
  EXPECT_EQ(f.maxRateMmPerMin[kY], 5000);
  EXPECT_EQ(f.accelerationMmPerS2[kX], 800);
  EXPECT_EQ(f.accelerationMmPerS2[kY], 300);
  EXPECT_EQ(f.stepsPerMm[kX], 80);
  EXPECT_EQ(f.stepsPerMm[kY], 100);
  EXPECT_EQ(f.junctionDeviationMm, 0.02);
  EXPECT_TRUE(f.laserMode);
  EXPECT_EQ(f.idleLockMs, kIdleLockKeepsMotorsOn);
  EXPECT_TRUE(listing.unlisted.empty());
}

// Lines as other consoles show them; settings missing are the assumed
// machine's and named; of a setting listed twice the last counts.
TEST(MachineListing, AsConsolesShowIt) {
  // The clock time and the "<" stand before the "$" and are skipped, and so is the description
  // behind the first value. $110 comes twice, as 3000 and then 4000, and "$N0=G21" has no digit
  // after its "$".
  const MachineListing listing =
      readMachineListing("[12:01:02] $110=3000.000 (x max rate, mm/min)\n< $32=0\n$120 = 5\n$110=4000\n$N0=G21\n");
  EXPECT_EQ(listing.figures.maxRateMmPerMin[kX], 4000);
  EXPECT_EQ(listing.figures.maxRateMmPerMin[kY], kAssumedMachine.maxRateMmPerMin[kY]);
  EXPECT_FALSE(listing.figures.laserMode);
  EXPECT_EQ(listing.figures.accelerationMmPerS2[kX], kAssumedMachine.accelerationMmPerS2[kX]);  // "$120 =" no setting
  // Only $110 and $32 were taken. $120 counts as unlisted although a line mentions it, because the
  // blank before its "=" keeps it from being a setting.
  EXPECT_EQ(listing.unlisted, (std::vector<int>{1, 11, 100, 101, 111, 120, 121}));
}

TEST(MachineListing, RefusesWhatNoControllerLists) {
  struct Case {
    const char* text;
    const char* message;
  };
  for (const Case& c : {
           Case{"$110=0\n", "line 1: $110 must be a number of mm/min above 0, not \"0\""},
           Case{"ok\n$121=-5\n", "line 2: $121 must be a number of mm/s^2 above 0, not \"-5\""},
           Case{"$101=abc\n", "line 1: $101 is not a number: \"abc\""},
           Case{"$110=6000mm\n", "line 1: $110 is not a number: \"6000mm\""},
           Case{"$32=2\n", "line 1: $32 must be 0 or 1, not \"2\""},
           Case{"$1=25.5\n", "line 1: $1 must be a whole number of ms from 0 to 255, not \"25.5\""},
           Case{"$1=256\n", "line 1: $1 must be a whole number of ms from 0 to 255, not \"256\""},
           Case{"$11=-0.01\n", "line 1: $11 must be a number of mm not below 0, not \"-0.01\""},
           Case{"$100=0\n", "line 1: $100 must be a number of steps/mm above 0, not \"0\""},
           Case{"G90\nG0 X0 Y0 F2400\n",
                "lists none of the settings the job time takes ($1 $11 $32 $100 $101 $110 $111 $120 $121): not a "
                "listing of \"$$\""},
       }) {
    try {
      readMachineListing(c.text);
      // Without this a text that is read with no exception would pass the test unnoticed.
      ADD_FAILURE() << c.text << " read";
    } catch (const UnusableListing& e) {
      EXPECT_STREQ(e.what(), c.message) << c.text;
    }
  }
}

TEST(MachineListing, Files) {
  testing::ScratchDir dir;
  testing::writeFile(dir / "grbl.txt", "$110=5000\n$111=5000\n");
  EXPECT_EQ(readMachineListingFile(dir / "grbl.txt").figures.maxRateMmPerMin[kY], 5000);
  std::filesystem::create_directory(dir / "folder");
  // One byte more than is allowed. Were the limit not kept, these empty lines would end in an
  // UnusableListing, which the handler below does not catch.
  testing::writeFile(dir / "long.txt", std::string(kMostListingBytes + 1, '\n'));
  struct Case {
    std::string path, message;
  };
  // The missing file fails at the open, hence "cannot open". The folder and /dev/null do open and
  // are turned down by their type, and the long file by its size, hence "cannot read".
  for (const Case& c :
       {Case{dir / "missing.txt", "cannot open " + (dir / "missing.txt") + ": No such file or directory"},
        Case{dir / "folder", "cannot read " + (dir / "folder") + ": it is a folder"},
        Case{"/dev/null", "cannot read /dev/null: not a regular file"},
        Case{dir / "long.txt", "cannot read " + (dir / "long.txt") +
                                   ": longer than 1024 KiB, which no "
                                   "listing takes"}}) {
    try {
      readMachineListingFile(c.path);
      ADD_FAILURE() << c.path << " read";
    } catch (const UnreadableListing& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace vemo::inspect
