/*
 * Tells whether Targa, PCX and XPM files hold as much pixel data as their headers announce, by
 * counting through packets or quoted strings without decoding a pixel. Each check rewinds the file
 * first, so the position on entry does not matter, and leaves it wherever the walk stopped. True
 * also covers files a check does not judge, such as Targa types without run lengths.
 */
#include "picture/packet_walks.h"

#include <cstdint>
#include <string>

namespace vemo {

bool targaPacketsComplete(std::FILE* file, long size) {
  unsigned char h[18];
  if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(h, 1, 18, file) != 18) return false;
  const unsigned type = h[2];
  if (type != 9 && type != 10 && type != 11) return true;  // not run-length encoded
  const unsigned long mapLength = h[5] | h[6] << 8;
  const unsigned long mapBytes = h[1] ? mapLength * ((h[7] + 7) / 8) : 0;
  const unsigned long width = h[12] | h[13] << 8, height = h[14] | h[15] << 8;
  const unsigned long pixelBytes = (h[16] + 7) / 8;
  long at = 18 + h[0] + static_cast<long>(mapBytes);
  if (std::fseek(file, at, SEEK_SET) != 0) return false;
  const unsigned long long pixels = static_cast<unsigned long long>(width) * height;
  for (unsigned long long done = 0; done < pixels;) {
    int c = std::fgetc(file);
    if (c == EOF) return false;
    const unsigned long n = (static_cast<unsigned>(c) & 0x7F) + 1;
    // High bit set: one stored pixel repeated n times; otherwise n stored pixels. With 3-byte
    // pixels, 0x83 is 4 pixels in 3 bytes and 0x03 is 4 pixels in 12.
    const long data = static_cast<long>(c & 0x80 ? pixelBytes : n * pixelBytes);
    at += 1 + data;
    // Seeking past the end can succeed, so the comparison with size is what catches a cut packet.
    if (at > size || std::fseek(file, at, SEEK_SET) != 0) return false;
    done += n;
  }
  return true;
}

bool pcxPacketsComplete(std::FILE* file, long size) {
  unsigned char h[128];
  if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(h, 1, 128, file) != 128) return false;
  // Both row bounds are inclusive: 0 to 30 is 31 rows.
  const long height = static_cast<long>(h[10] | h[11] << 8) - static_cast<long>(h[6] | h[7] << 8) + 1;
  const unsigned planes = h[65], bytesPerLine = h[66] | h[67] << 8;
  if (height <= 0) return false;
  const unsigned long long needed = static_cast<unsigned long long>(height) * planes * bytesPerLine;
  const bool palette256 = h[3] == 8 && planes == 1;
  const long end = size;
  long at = 128;
  for (unsigned long long done = 0; done < needed;) {
    if (at >= end) return false;
    int c = std::fgetc(file);
    if (c == EOF) return false;
    ++at;
    // 0xC5 and the byte after it stand for five bytes; 0xC0 adds none, but the position still
    // advances, so the loop ends.
    if ((c & 0xC0) == 0xC0) {
      if (at >= end || std::fgetc(file) == EOF) return false;
      ++at;
      done += c & 0x3F;
    } else {
      done += 1;
    }
  }
  if (palette256) {
    // the palette: a 0x0C and 768 bytes, right after the packets or at the end
    if (at + 769 > size) return false;
    if (std::fseek(file, at, SEEK_SET) != 0) return false;
    bool marked = std::fgetc(file) == 0x0C;
    // The file has at least 769 bytes from the packets' end on, so this second place never lies
    // inside them.
    if (!marked && (std::fseek(file, size - 769, SEEK_SET) != 0 || std::fgetc(file) != 0x0C)) return false;
  }
  return true;
}

namespace {

// The C strings of an XPM file one after the other, as the library takes
// them: every quoted stretch is the next string, inside a comment too.
class XpmStrings {
 public:
  explicit XpmStrings(std::FILE* file) : file_(file) {}

  // The next string's length, and its first bytes in `start` when given;
  // false at the end of the file.
  bool next(std::uint64_t& length, std::string* start = nullptr) {
    int c;
    while ((c = std::getc(file_)) != '"')
      if (c == EOF) return false;
    // A backslash does not protect a quote: the next quote ends the string.
    for (length = 0; (c = std::getc(file_)) != '"'; ++length) {
      if (c == EOF) return false;
      if (start && start->size() < 256) start->push_back(static_cast<char>(c));
    }
    return true;
  }

 private:
  std::FILE* file_;
};

}  // namespace

bool xpmPixelsComplete(std::FILE* file) {
  if (std::fseek(file, 0, SEEK_SET) != 0) return false;
  XpmStrings strings(file);
  std::string values;
  std::uint64_t length = 0;
  // Without a first string holding four numbers there is nothing to measure against, and the file
  // passes.
  if (!strings.next(length, &values)) return true;
  unsigned long width = 0, height = 0, colours = 0, perPixel = 0;
  if (std::sscanf(values.c_str(), "%lu %lu %lu %lu", &width, &height, &colours, &perPixel) != 4) return true;
  const std::uint64_t rowLength = static_cast<std::uint64_t>(width) * perPixel;
  for (unsigned long k = 0; k < colours; ++k)
    if (!strings.next(length)) return false;
  // Rows may be longer than needed but not shorter: with values "16 2 3 1", two strings of at
  // least 16 characters must follow the three colours.
  for (unsigned long y = 0; y < height; ++y)
    if (!strings.next(length) || length < rowLength) return false;
  return true;
}

}  // namespace vemo
