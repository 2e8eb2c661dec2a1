#include "inspect/grid_reading.h"

#include <gtest/gtest.h>

#include "gcode/scan_geometry.h"
#include "numtext/numtext.h"

namespace vemo::inspect {
namespace {

Settings settingsOf(float dpi, float overscan, float compensation) {
  Settings s;
  s.dpi = dpi;
  s.overscanMm = overscan;
  s.xCompensationMm = compensation;
  return s;
}

// Positions as the program holds them: the converter's value, written and read back.
double asWritten(float value) { return std::stod(formatSingle(value)); }

TEST(GridReading, WorkedExampleRuns) {
  GridReading reading = GridReading::fromSettings(settingsOf(254, 1, 0.1f), 8);
  EXPECT_EQ(reading.row(0), 0);
  EXPECT_EQ(reading.row(0.2), 2);
  ColumnSpan rowEnd = reading.burnedColumns(1.55, 1.7);
  EXPECT_EQ(rowEnd.first, 5);
  EXPECT_EQ(rowEnd.last, 7);
  ColumnSpan inside = reading.burnedColumns(1.15, 1.25);
  EXPECT_EQ(inside.first, 1);
  EXPECT_EQ(inside.last, 3);
  // Without the picture's width a run closed by the row's end reads one column long.
  reading.width = 0;
  EXPECT_EQ(reading.burnedColumns(1.55, 1.7).last, 8);
}

// The lone last column: the run starts past its end, and burns backwards,
// or (with options) from the row's end on to its start; right to left too,
// with the reverse offset.
TEST(GridReading, RunBackwardsAtTheRowsEnd) {
  GridReading reading = GridReading::fromSettings(settingsOf(254, 1, 0.1f), 4);
  reading.reverseOffsetMm = 0.05;
  struct Case {
    double from, to;
    bool reversed;
  };
  for (Case c : {Case{1.35, 1.3, false}, Case{1.3, 1.35, false}, Case{1.35, 1.4, true}, Case{1.4, 1.35, true}}) {
    ColumnSpan span = reading.burnedColumns(c.from, c.to, c.reversed);
    EXPECT_EQ(span.first, 3) << c.from << " " << c.to;
    EXPECT_EQ(span.last, 3) << c.from << " " << c.to;
  }
}

// The stored pitch at 1270 dpi lies below 0.02: Y0.019 is the row above Y 0.
TEST(GridReading, RowsCutDownBelowTheirPlace) {
  GridReading reading = GridReading::fromSettings(settingsOf(1270, 0, 0), 100);
  EXPECT_EQ(reading.row(0.019), 1);
  EXPECT_EQ(reading.row(0.999), 50);
  EXPECT_EQ(reading.column(0.999), 50);
}

// Every run the converter can write reads back as its own columns.
TEST(GridReading, ReadsBackEveryRunTheConverterWrites) {
  struct Setting {
    float dpi, overscan, compensation;
  };
  const std::uint32_t width = 60;
  for (Setting s : {Setting{254, 1, 0.1f}, Setting{600, 3, 0.08f}, Setting{600, 3, 0.13f}, Setting{1200, 0, 0.1f},
                    Setting{300, 2.5f, 0}, Setting{1270, 0, 0}, Setting{600, 5, -0.02f}, Setting{96, 0.7f, 0.3f}}) {
    GridReading reading = GridReading::fromSettings(settingsOf(s.dpi, s.overscan, s.compensation), width);
    ScanGeometry geometry{pixelPitchMm(s.dpi), s.overscan, s.compensation};
    for (std::int64_t first = 0; first < width; ++first) {
      double start = asWritten(geometry.runStartMm(first));
      const double rowEnd = asWritten(geometry.rowEndRunEndMm(width));
      ColumnSpan toRowEnd = reading.burnedColumns(start, rowEnd);
      EXPECT_EQ(toRowEnd.first, first) << s.dpi << " " << s.compensation;
      EXPECT_EQ(toRowEnd.last, width - 1) << s.dpi << " " << s.compensation;
      if (start > rowEnd) {
        ColumnSpan forward = reading.burnedColumns(rowEnd, start);
        EXPECT_EQ(forward.first, first) << s.dpi << " " << s.compensation;
        EXPECT_EQ(forward.last, width - 1) << s.dpi << " " << s.compensation;
      }
      for (std::int64_t last = first + 1; last < width - 1; ++last) {
        ColumnSpan span = reading.burnedColumns(start, asWritten(geometry.runEndMm(last)));
        ASSERT_EQ(span.first, first) << s.dpi << " " << s.compensation << " " << last;
        ASSERT_EQ(span.last, last) << s.dpi << " " << s.compensation << " " << first;
      }
    }
    for (std::int64_t y = 0; y < 200; ++y)
      ASSERT_EQ(reading.row(asWritten(geometry.nextRowYMm(200, y + 1))), 199 - y) << s.dpi;
  }
}

}  // namespace
}  // namespace vemo::inspect
