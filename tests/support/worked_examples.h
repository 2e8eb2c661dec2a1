// The converter's two worked examples: their settings, rasters and
// machine programs, for the writer's tests and vemo-inspect's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/settings.h"

namespace vemo::testing {

// The settings of the worked examples: 254 dpi (a pitch of 0.1), overscan 1,
// X compensation 0.1, and the example texts M4, S1000, F1200.
inline Settings workedExampleSettings(std::int8_t yCompensation = 0, float xCompensation = 0.1f) {
  Settings s;
  s.dpi = 254;
  s.overscanMm = 1;
  s.xCompensationMm = xCompensation;
  s.yCompensationLines = yCompensation;
  s.laserModeCommand = "M4";
  s.powerCommand = "S1000";
  s.speedCommand = "F1200";
  return s;
}

// Top row first, '1' for lit.
inline const std::vector<std::string> kEightByThree = {"00000000", "01110010", "11000111"};
inline const std::vector<std::string> kSixByFour = {"000000", "011110", "011110", "011110"};

// kEightByThree with the worked example's settings (Y compensation 0).
inline const std::string kEightByThreeProgram =
    "G90\nG0 X0 Y0 F1200\nM4\nM8\n"
    "G1 X1.55 S0\nX1.7 S1000\nX2.8 S0\nG0 X0 Y0.1\n"
    "G1 X1.15 S0\nX1.25 S1000\nX2.8 S0\nG0 X0 Y0.2\n"
    "G1 X2.8 S0\nG0 X0 Y0.3\n"
    "M5\nM9\nM2\n";

// Its summary in vemo-inspect, figured out by hand: 141 bytes, 0.25 mm
// burned, 16.555 mm of travel; 1.008 s as Grbl 1.1 runs it on the assumed
// machine (inspect/job_time_test.cpp), each sweep and each return nearly
// from rest to rest at 20 and 100 mm/s and 500 mm/s^2.
inline const std::string kEightByThreeSummary =
    "Program             example.nc\n"
    "Lines               17 (141 bytes)\n"
    "Rows swept          3\n"
    "Burning moves       2\n"
    "Burned length       0.250 mm\n"
    "Travel length       16.555 mm\n"
    "Bounding box        X 0.000 to 2.800 mm, Y 0.000 to 0.300 mm, overscan included\n"
    "Laser mode text     \"M4\"\n"
    "Speed text          \"F1200\"\n"
    "Power text          \"S1000\" on 2 moves\n"
    "Pixel pitch         0.1 mm (254 dpi), from 3 row steps\n"
    "Machine             assumed (no --machine): rapid 6000 mm/min, acceleration 500 mm/s^2\n"
    "                    junction deviation 0.01 mm, 80 steps/mm, laser mode, idle lock 25 ms\n"
    "Job time            1.0 s (feed 1200 mm/min, as Grbl 1.1 plans it)\n";

// kSixByFour with the worked example's settings and Y compensation 2.
inline const std::string kSixByFourProgram =
    "G90\nG0 X0 Y0.1 F1200\nM4\nM8\n"
    "G1 X1.15 S0\nX1.35 S1000\nX2.6 S0\nG0 X0 Y0.2\n"
    "G1 X2.6 S0\nG0 X0 Y0.3\n"
    "M5\nM9\nM2\n";

}  // namespace vemo::testing
