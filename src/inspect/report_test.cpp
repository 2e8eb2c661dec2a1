#include "inspect/report.h"

#include <gtest/gtest.h>

#include "inspect/job_time.h"
#include "support/program_text.h"
#include "support/worked_examples.h"

namespace vemo::inspect {
namespace {

TEST(Report, Durations) {
  struct Case {
    double seconds;
    const char* text;
  };
  for (Case c : {Case{0, "0.0 s"}, Case{1.08, "1.1 s"}, Case{59.94, "59.9 s"}, Case{59.96, "1 min 00 s"},
                 Case{923.4, "15 min 23 s"}, Case{3599.6, "1 h 00 min 00 s"}, Case{213860, "59 h 24 min 20 s"},
                 // Past what whole seconds can count.
                 Case{9.99e14, "277500000000 h 00 min 00 s"}, Case{1e15, "2.78e+11 h"}, Case{1e300, "2.78e+296 h"},
                 Case{1.0 / 0.0, "inf h"}})
    EXPECT_EQ(durationText(c.seconds), c.text) << c.seconds;
}

std::string summaryOf(const std::string& program, const MachineFigures& machine = kAssumedMachine,
                      const std::string& source = "assumed (no --machine)", const std::vector<int>& unlisted = {}) {
  FigureCounter figures;
  JobTimer timer(machine);
  ProgramText text = testing::readProgramText(program, {&figures, &timer});
  PitchFinding pitch = findPitch(figures.figures().rowSteps);
  const JobTime time = timer.finish();
  return summaryText({"example.nc", text, figures.figures(), pitch, time, machine, source, unlisted});
}

// The figures worked out by hand in the tests of their parts.
TEST(Report, SummaryOfTheWorkedExample) {
  EXPECT_EQ(summaryOf(testing::kEightByThreeProgram), testing::kEightByThreeSummary);
}

// By hand: 172 bytes (20 of header, 89 + 1 of the long move); burned 1 to 2
// and back from 3 to 1; travel 1 + 1 + 3, the return sqrt(4^2 + 0.042^2)
// and 0.058 up.
TEST(Report, SummaryWithWarnings) {
  std::string longMove = "X1." + std::string(80, '0') + " S1000";
  EXPECT_EQ(
      summaryOf("G90\nG0 X0 Y0 \nM3\nM8\nX1 S0\nX2 S800\nG1 X3 S0\n" + longMove +
                "\nX4 S0\nG0 X0 Y0.042\nG0 X0 Y0.1\nM5\nM9\nM2\n"),
      "Program             example.nc\n"
      "Lines               14 (172 bytes)\n"
      "Rows swept          1 (1 left to right starting away from X0)\n"
      "Burning moves       2\n"
      "Burned length       3.000 mm\n"
      "Travel length       9.058 mm\n"
      "Bounding box        X 0.000 to 4.000 mm, Y 0.000 to 0.100 mm, overscan included\n"
      "Laser mode text     \"M3\"\n"
      "Speed text          \"\"\n"
      "Power text          \"S800\" on 1 move\n"
      "                    \"S1000\" on 1 move\n"
      "Pixel pitch         unknown: the row steps are uneven (first at line 11), mean step 0.05 mm\n"
      "Machine             assumed (no --machine): rapid 6000 mm/min, acceleration 500 mm/s^2\n"
      "                    junction deviation 0.01 mm, 80 steps/mm, laser mode, idle lock 25 ms\n"
      "Job time            unknown: no feed rate (an F word) before the first move\n"
      "Warning: 1 line does not fit a controller's 80-character line buffer (first at line 8)\n"
      "Warning: 1 burning move runs with G0 in force, at rapid rate (first at line 6)\n"
      "Warning: G1 moves come before any feed rate (first at line 7): a controller refuses them\n"
      "Warning: the rows do not step up by one pitch each (first at line 11): a row is missing, repeated or moved\n");
}

// The machine as a listing gives it, and the full stops where the
// controller empties its planner: with M3, the move of no length of each
// row's one-column run at its end (without compensation); with laser mode
// off, the change of power before it. (Grbl 1.1 on these machines: 0.605 s
// and 0.530 s, 2 full stops before the end.)
TEST(Report, MachineAndStops) {
  MachineFigures machine = kAssumedMachine;
  machine.maxRateMmPerMin[kY] = 4000;
  machine.accelerationMmPerS2[kX] = 800;
  machine.stepsPerMm[kY] = 100;
  const std::string program =
      "G90\nG0 X0 Y0 F1200\nM3\nM8\nG1 X1.3 S0\nX1.3 S1000\nX2.1 S0\nG0 X0 Y0.1\nG1 X1.3 S0\nX1.3 S1000\n"
      "X2.1 S0\nG0 X0 Y0.2\nM5\nM9\nM2\n";
  const std::string summary = summaryOf(program, machine, "grbl.txt, with --rapid", {1, 100});
  EXPECT_EQ(
      summary.substr(summary.find("Machine")),
      "Machine             grbl.txt, with --rapid: rapid X 6000, Y 4000 mm/min, acceleration X 800, Y 500 mm/s^2\n"
      "                    junction deviation 0.01 mm, X 80, Y 100 steps/mm, laser mode, idle lock 25 ms\n"
      "                    assumed for $1 $100, which it does not list\n"
      "Job time            0.6 s (feed 1200 mm/min, as Grbl 1.1 plans it)\n"
      "Warning: the head comes to a full stop 2 times where the controller empties its planner (first at line 6: "
      "a move of no whole step with M3; with M4 it goes on)\n");
  machine.laserMode = false;
  machine.idleLockMs = kIdleLockKeepsMotorsOn;
  const std::string spindle = summaryOf(program, machine);
  EXPECT_EQ(spindle.substr(spindle.find("Machine")),
            "Machine             assumed (no --machine): rapid X 6000, Y 4000 mm/min, acceleration X 800, Y 500 "
            "mm/s^2\n"
            "                    junction deviation 0.01 mm, X 80, Y 100 steps/mm, laser mode off, motors kept on "
            "without an idle lock\n"
            "Job time            0.5 s (feed 1200 mm/min, as Grbl 1.1 plans it)\n"
            "Warning: the head comes to a full stop 2 times where the controller empties its planner (first at line 6: "
            "a change of power with laser mode off; in laser mode, $32=1, it goes on)\n");
}

}  // namespace
}  // namespace vemo::inspect
