// The test program that finds a machine's reverse offset: the X that rows
// burned right to left need added so that they line up with rows burned
// left to right (the laser switches on and off a little late, the belts
// give a little when the head turns).
//
// It burns a row of short vertical bars, one for each offset tried, from
// kFirstOffsetMm on in steps of kOffsetStepMm. Each bar is a stack of
// blocks of rows, burned left to right and right to left in turn; in the
// right-to-left blocks the bar's ticks are moved on by its offset. Where the
// offset is too small or too large the blocks of a bar stand apart in
// steps, where it is right the bar's edges run straight. Every fifth bar
// (-0.1, 0, 0.1, ... mm) reaches further down, to count by.
//
// The program is in the converter's own form, with the laser mode, power
// and speed texts of Vemo.cfg, its rows one pixel pitch apart: it burns at
// the feed and power the jobs burn at, and vemo-inspect reads it like any
// other.
#pragma once

#include <string>

#include "settings/settings.h"

namespace vemo::inspect {

inline constexpr int kOffsetBars = 26;
inline constexpr double kFirstOffsetMm = -0.10;
inline constexpr double kOffsetStepMm = 0.02;
inline constexpr int kLongBarEvery = 5;

struct OffsetTest {
  std::string program;
  double widthMm, heightMm;
};

// The offset tried by bar `bar`, counted from 0 at the left.
double barOffsetMm(int bar);

// The test for the settings' texts and pitch (a usable resolution) and
// its run-up: the overscan, and at least kShortestRunUpMm.
inline constexpr double kShortestRunUpMm = 5;
OffsetTest offsetTest(const Settings& settings);

// What the summary says of the test written to `path`: its size, texts,
// bars and long bars; then, after the machine and the job time, how to
// read it.
std::string offsetTestText(const std::string& path, const OffsetTest& test, const Settings& settings);
std::string offsetReadingText();

}  // namespace vemo::inspect
