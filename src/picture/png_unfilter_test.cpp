#include "picture/png_unfilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace vemo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The format's filters as its rules state them, byte by byte.
int paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

int predicted(unsigned type, int a, int b, int c) {
  switch (type) {
    case 1:
      return a;
    case 2:
      return b;
    case 3:
      return (a + b) / 2;
    case 4:
      return paeth(a, b, c);
  }
  return 0;
}

Bytes filtered(unsigned type, const Bytes& row, const Bytes& above, unsigned bpp) {
  Bytes out(row.size());
  for (std::size_t i = 0; i < row.size(); ++i) {
    const int a = i >= bpp ? row[i - bpp] : 0, b = above[i], c = i >= bpp ? above[i - bpp] : 0;
    out[i] = static_cast<std::uint8_t>(row[i] - predicted(type, a, b, c));
  }
  return out;
}

// A row of pixels: at random, or in runs of one pixel repeated (1 to
// `longest` pixels, most of a board's rows), or all one pixel.
Bytes pixels(std::mt19937& random, std::size_t bytes, unsigned bpp, unsigned longest) {
  Bytes row(bytes);
  std::size_t i = 0;
  while (i < bytes) {
    Bytes pixel(bpp);
    for (auto& byte : pixel) byte = static_cast<std::uint8_t>(random() % 4 == 0 ? 255 * (random() % 2) : random());
    const std::size_t run = 1 + random() % longest;
    for (std::size_t k = 0; k < run * bpp && i < bytes; ++k, ++i) row[i] = pixel[k % bpp];
  }
  return row;
}

// Every filter, every pixel size, rows of every length about the sixteen
// bytes undone at once, above rows flat, in runs and at random: the
// filter undone gives the row back.
TEST(UnfilterRow, GivesBackTheRowOfEveryFilterAndPixelSize) {
  std::mt19937 random(7);
  for (unsigned bpp : {1u, 2u, 3u, 4u, 6u, 8u}) {
    for (unsigned longest : {1u, 3u, 40u, 100000u}) {
      for (std::size_t pixelsInRow : {1, 2, 5, 15, 16, 17, 31, 33, 64, 257}) {
        const std::size_t bytes = pixelsInRow * bpp;
        const Bytes above = pixels(random, bytes, bpp, longest), row = pixels(random, bytes, bpp, longest);
        for (unsigned type = 0; type <= 4; ++type) {
          Bytes undone = filtered(type, row, above, bpp);
          unfilterRow(type, undone.data(), above.data(), bytes, bpp);
          EXPECT_EQ(undone, row) << "filter " << type << ", " << bpp << " bytes a pixel, " << pixelsInRow
                                 << " pixels, runs up to " << longest;
        }
      }
    }
  }
}

// Paeth's ties, where the flat stretches of the row above meet the
// steps of the row itself: every a, b and c of a few values.
TEST(UnfilterRow, PaethBreaksEveryTieAsTheFormatSays) {
  const int values[] = {0, 1, 2, 127, 128, 254, 255};
  for (int a : values)
    for (int b : values)
      for (int c : values) {
        // Row: a then x; above: c then b, and on so that the bytes after
        // them are undone sixteen at once too.
        Bytes above(40, static_cast<std::uint8_t>(b)), row(40, static_cast<std::uint8_t>(a));
        above[0] = static_cast<std::uint8_t>(c);
        for (std::size_t i = 1; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(a + 3 * i);
        Bytes undone = filtered(4, row, above, 1);
        unfilterRow(4, undone.data(), above.data(), row.size(), 1);
        EXPECT_EQ(undone, row) << a << " " << b << " " << c;
      }
}

struct Picture {
  Bytes rows;        // each with its filter byte
  Bytes unfiltered;  // each with filter byte 0
};

Picture picture(std::mt19937& random, std::size_t rowBytes, unsigned bpp, std::size_t height) {
  const std::size_t rowSize = rowBytes + 1;
  Picture p{Bytes(rowSize * height), Bytes(rowSize * height)};
  std::vector<Bytes> rows(1, Bytes(rowBytes, 0));  // zeros above the first
  for (std::size_t y = 0; y < height; ++y) {
    rows.push_back(pixels(random, rowBytes, bpp, 20));
    const unsigned type = static_cast<unsigned>(y % 5);
    const Bytes data = filtered(type, rows[y + 1], rows[y], bpp);
    p.rows[y * rowSize] = static_cast<std::uint8_t>(type);
    std::copy(data.begin(), data.end(), p.rows.begin() + y * rowSize + 1);
    std::copy(rows[y + 1].begin(), rows[y + 1].end(), p.unfiltered.begin() + y * rowSize + 1);
  }
  return p;
}

// The rows come in pieces of whole rows, each row's above row in the
// piece before it or in the same piece.
TEST(RowsUnfilter, UndoesRowsGivenInPiecesOfWholeRows) {
  std::mt19937 random(11);
  for (unsigned bpp : {1u, 3u, 8u}) {
    const std::size_t rowBytes = 37 * bpp;
    Picture p = picture(random, rowBytes, bpp, 23);
    RowsUnfilter unfilter(rowBytes, bpp);
    ASSERT_EQ(unfilter.rowSize(), rowBytes + 1);
    std::size_t at = 0;
    for (std::size_t rows : {1, 4, 1, 10, 7}) {
      unfilter.undo(p.rows.data() + at, rows * unfilter.rowSize());
      at += rows * unfilter.rowSize();
    }
    EXPECT_EQ(p.rows, p.unfiltered) << bpp;
  }
}

// A filter byte the format does not know, or a row cut short: that row
// and all after it stay as they came, for libpng to read them so.
TEST(RowsUnfilter, StopsForGoodAtAnUnknownFilterOrARowCutShort) {
  std::mt19937 random(13);
  const std::size_t rowBytes = 40, rowSize = rowBytes + 1;
  for (const std::string stop : {"unknown filter", "row cut short"}) {
    Picture p = picture(random, rowBytes, 1, 10);
    if (stop == "unknown filter") p.rows[4 * rowSize] = 5;
    const Bytes came = p.rows;
    RowsUnfilter unfilter(rowBytes, 1);
    if (stop == "unknown filter") {
      unfilter.undo(p.rows.data(), 6 * rowSize);
    } else {
      unfilter.undo(p.rows.data(), 4 * rowSize + 7);
      unfilter.undo(p.rows.data() + 4 * rowSize + 7, rowSize - 7);
    }
    unfilter.undo(p.rows.data() + 6 * rowSize, 4 * rowSize);
    EXPECT_EQ(Bytes(p.rows.begin(), p.rows.begin() + 4 * rowSize),
              Bytes(p.unfiltered.begin(), p.unfiltered.begin() + 4 * rowSize))
        << stop;
    EXPECT_EQ(Bytes(p.rows.begin() + 4 * rowSize, p.rows.end()), Bytes(came.begin() + 4 * rowSize, came.end())) << stop;
  }
}

}  // namespace
}  // namespace vemo
