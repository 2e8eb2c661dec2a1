#include "raster/reading_progress.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace vemo {
namespace {

// A raster of rows drawn as '1' (lit) and '0'.
BinaryRaster drawn(const std::vector<std::string>& rows) {
  std::optional<BinaryRaster> raster =
      BinaryRaster::blank(static_cast<std::uint32_t>(rows[0].size()), static_cast<std::uint32_t>(rows.size()));
  for (std::uint32_t y = 0; y < raster->height(); ++y)
    for (std::uint32_t x = 0; x < raster->width(); ++x)
      if (rows[y][x] == '1') raster->line(y)[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  return std::move(*raster);
}

std::uint64_t runsDrawn(const std::string& row) {
  std::uint64_t runs = 0;
  for (std::size_t x = 0; x < row.size(); ++x) runs += row[x] == '1' && (x == 0 || row[x - 1] == '0');
  return runs;
}

// Runs that cross the 64-bit words the count reads, rows that end in half
// a word, and runs at either edge.
TEST(RunsInRow, CountsEveryRunOnceWhereverItLies) {
  std::mt19937 random(7);
  for (const std::uint32_t width : {1u, 2u, 31u, 32u, 33u, 63u, 64u, 65u, 96u, 127u, 128u, 130u, 1000u}) {
    std::vector<std::string> rows = {std::string(width, '0'), std::string(width, '1')};
    std::string alternate(width, '0'), edges(width, '0');
    for (std::uint32_t x = 0; x < width; x += 2) alternate[x] = '1';
    edges[0] = edges[width - 1] = '1';
    rows.push_back(alternate);
    rows.push_back(edges);
    for (int k = 0; k < 20; ++k) {
      std::string row(width, '0');
      for (char& c : row) c = random() % 3 == 0 ? '1' : '0';
      rows.push_back(row);
    }
    const BinaryRaster raster = drawn(rows);
    for (std::uint32_t y = 0; y < raster.height(); ++y)
      EXPECT_EQ(runsInRow(raster.line(y), width), runsDrawn(rows[y])) << width << " columns, row " << rows[y];
  }
}

// The figures move every 64 rows and at the last row, and count the runs
// of one row in every kRowsPerSample from the top; starting over begins
// again from 0.
TEST(ReadingProgress, TellsRowsInPlaceAndTheRunsOfTheirSample) {
  std::vector<std::string> rows(150, std::string(40, '0'));
  for (std::size_t y = 0; y < rows.size(); ++y)
    for (std::size_t x = 0; x < y % 5; ++x) rows[y][x * 3] = '1';  // y % 5 runs
  const BinaryRaster raster = drawn(rows);
  std::uint64_t sampled = 0;
  std::vector<std::uint64_t> sampledBelow(rows.size() + 1, 0);
  for (std::size_t y = 0; y < rows.size(); ++y) {
    if (y % ReadingProgress::kRowsPerSample == 0) sampled += y % 5;
    sampledBelow[y + 1] = sampled;
  }

  ReadingProgress progress;
  EXPECT_FALSE(progress.begun());
  for (int round = 0; round < 2; ++round) {
    progress.begin();
    EXPECT_TRUE(progress.begun());
    EXPECT_EQ(progress.figures().rows, 0u);
    for (std::uint32_t y = 0; y < raster.height(); ++y) {
      progress.rowPlaced(raster, y);
      const std::uint32_t told = y + 1 == raster.height() ? y + 1 : (y + 1) / 64 * 64;
      ASSERT_EQ(progress.figures().rows, told) << "after row " << y;
      ASSERT_EQ(progress.figures().sampledRuns, sampledBelow[told]) << "after row " << y;
    }
  }
}

}  // namespace
}  // namespace vemo
