// The tables taken from WritingAhead are the ones the writer would make
// itself, whether they were started for the picture's width, for another
// width, or not at all; the row workers are started for the pictures
// banded with workers, and only for them.
#include "gcode/writing_ahead.h"

#include <gtest/gtest.h>

#include <string>

#include "support/worked_examples.h"

namespace vemo {
namespace {

// Every column's values and texts.
std::string contents(const ColumnTexts& table, std::uint32_t width) {
  const ColumnTexts::View view = table.view();
  std::string all;
  char text[256];
  for (std::uint32_t x = 0; x < width; ++x) {
    all += std::to_string(view.shortRunBound(x)) + " " + std::to_string(view.endValue(x)) + " [";
    all.append(text, view.start(text, x)) += "] [";
    all.append(text, view.end(text, x)) += "]\n";
  }
  return all;
}

// The worked examples' settings (X compensation among them) with `power`.
Settings settingsWith(const std::string& power) {
  Settings settings = testing::workedExampleSettings(1);
  settings.powerCommand = power;
  return settings;
}

TEST(WritingAhead, GiveTheTablesTheWriterMakes) {
  Options bothWays;
  bothWays.direction = Direction::kBoth;
  bothWays.reverseOffsetMm = 0.25f;
  struct Case {
    const char* name;
    Settings settings;
    Options options;
  };
  const Case cases[] = {{"one way", settingsWith("S1000"), {}},
                        {"both ways", settingsWith("S1000"), bothWays},
                        {"a long power text, held apart", settingsWith("S" + std::string(80, '9')), bothWays}};
  constexpr std::uint32_t kWidth = 1001;
  for (const Case& c : cases) {
    const ScanGeometry geometry = scanGeometryOf(c.settings);
    const std::string suffix = burnSuffixOf(c.settings);
    const std::string joined = suffix.size() <= kLongestJoinedPower ? suffix : "";
    const std::string forward = contents(ColumnTexts(kWidth, geometry, " S0\n", joined), kWidth);
    const std::string reversed =
        contents(ColumnTexts(kWidth, reversedGeometryOf(geometry, c.options), joined, " S0\n"), kWidth);
    // A table started for fewer columns would be read past its end.
    for (const std::uint32_t started : {0u, kWidth, kWidth - 100}) {
      WritingAhead ahead(c.settings, c.options);
      if (started) ahead.start(started, 1);
      const ColumnTextSet tables = ahead.take(kWidth);
      EXPECT_EQ(contents(tables.forward, kWidth), forward) << c.name << ", started for " << started;
      ASSERT_EQ(tables.reversed.has_value(), c.options.direction == Direction::kBoth) << c.name;
      if (tables.reversed) {
        EXPECT_EQ(contents(*tables.reversed, kWidth), reversed) << c.name << ", started for " << started;
      }
    }
  }
}

TEST(WritingAhead, StartsTheRowWorkersOfPicturesBandedWithThem) {
  const Settings settings = settingsWith("S1000");
  const struct { std::uint32_t width, height; } sizes[] = {{4000, 4000}, {4000, 20}, {1, 1}, {20000, 600}};
  for (const auto& size : sizes) {
    WritingAhead ahead(settings, {});
    ahead.start(size.width, size.height);
    const RowRange rows = scannedRows(size.height, settings.yCompensationLines);
    const Banding banding = ahead.banding(size.width, rows.first - rows.last + 1);
    const Banding plain = bandingFor(size.width, rows.first - rows.last + 1);
    ASSERT_NE(banding.crew, nullptr);
    EXPECT_EQ(banding.crew->startedAhead(), plain.workers) << size.width << " x " << size.height;
    EXPECT_EQ(banding.workers, plain.workers);
    EXPECT_EQ(banding.bandRows, plain.bandRows);
    ahead.take(size.width);
  }
}

}  // namespace
}  // namespace vemo
