#include "support/images.h"

#include <algorithm>

namespace vemo::testing {
namespace {

// The library counts scan lines from the bottom of the picture.
BYTE* lineOfRow(FIBITMAP* bitmap, std::size_t row, std::size_t height) {
  return FreeImage_GetScanLine(bitmap, static_cast<int>(height - 1 - row));
}

bool saveAndUnload(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, const std::string& path, int flags) {
  bool saved = FreeImage_Save(format, bitmap, path.c_str(), flags) != FALSE;
  FreeImage_Unload(bitmap);
  return saved;
}

}  // namespace

bool saveGrey(const std::string& path, FREE_IMAGE_FORMAT format, const GreyRows& rows, int flags) {
  int width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  FIBITMAP* bitmap = FreeImage_Allocate(width, static_cast<int>(rows.size()), 8);
  RGBQUAD* palette = FreeImage_GetPalette(bitmap);
  for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  for (std::size_t y = 0; y < rows.size(); ++y) std::copy(rows[y].begin(), rows[y].end(), lineOfRow(bitmap, y, rows.size()));
  return saveAndUnload(bitmap, format, path, flags);
}

bool saveColour(const std::string& path, FREE_IMAGE_FORMAT format, const GreyRows& rows, int tint, int flags) {
  int width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  FIBITMAP* bitmap = FreeImage_Allocate(width, static_cast<int>(rows.size()), 24);
  for (std::size_t y = 0; y < rows.size(); ++y) {
    BYTE* line = lineOfRow(bitmap, y, rows.size());
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      int grey = rows[y][x];
      line[x * 3 + FI_RGBA_RED] = static_cast<BYTE>(std::clamp(grey + tint, 0, 255));
      line[x * 3 + FI_RGBA_GREEN] = static_cast<BYTE>(grey);
      line[x * 3 + FI_RGBA_BLUE] = static_cast<BYTE>(std::clamp(grey - tint, 0, 255));
    }
  }
  return saveAndUnload(bitmap, format, path, flags);
}

bool saveOneBit(const std::string& path, FREE_IMAGE_FORMAT format, const std::vector<std::string>& rows, bool inverted) {
  int width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  FIBITMAP* bitmap = FreeImage_Allocate(width, static_cast<int>(rows.size()), 1);
  RGBQUAD* palette = FreeImage_GetPalette(bitmap);
  BYTE first = inverted ? 255 : 0;
  palette[0] = RGBQUAD{first, first, first, 0};
  palette[1] = RGBQUAD{BYTE(255 - first), BYTE(255 - first), BYTE(255 - first), 0};
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x < rows[y].size(); ++x) {
      BYTE bit = rows[y][x] == '1' ? 1 : 0;
      FreeImage_SetPixelIndex(bitmap, static_cast<unsigned>(x), static_cast<unsigned>(rows.size() - 1 - y), &bit);
    }
  }
  return saveAndUnload(bitmap, format, path, 0);
}

}  // namespace vemo::testing
