// Picture files for the tests, made with the image library itself.
#pragma once

#include <FreeImage.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vemo::testing {

using GreyRows = std::vector<std::vector<std::uint8_t>>;  // top row first

// Rows drawn as '1' (lit, 255) and '0' (dark, 0) as grey values.
GreyRows greyOf(const std::vector<std::string>& drawn);

// Saves an 8-bit grey picture in the given format (flags as the library's
// save flags). Returns false when the library cannot save it.
bool saveGrey(const std::string& path, FREE_IMAGE_FORMAT format, const GreyRows& rows, int flags = 0);
// Saves a 24-bit colour picture whose pixels all have the grey value given
// in rows, except that `tint` is added to red and taken from blue.
bool saveColour(const std::string& path, FREE_IMAGE_FORMAT format, const GreyRows& rows, int tint, int flags = 0);
// Saves a one-bit picture of rows drawn as '1' and '0'. With `inverted`
// the palette shows index 0 as white and index 1 as black. (The library
// writes such a PNG as grey with its bits flipped; savePalettePng keeps them.)
bool saveOneBit(const std::string& path, FREE_IMAGE_FORMAT format, const std::vector<std::string>& rows, bool inverted);
// Writes a one-bit palette PNG whose stored bits are the rows as drawn and
// whose palette shows index 0 as white.
bool saveWhiteFirstPalettePng(const std::string& path, const std::vector<std::string>& rows);

// The file bytes of a picture of squares in the given format, made by the
// library with its save flags; empty when it cannot save it.
std::string encodedPicture(FREE_IMAGE_FORMAT format, int bitsPerPixel, int flags, int width = 40, int height = 30);

// The kinds of picture file that the checks on damaged files start from:
// PNG, BMP, JPEG, TIFF and GIF in their usual depths and codings.
struct PictureKind {
  const char* name;
  const char* extension;
  FREE_IMAGE_FORMAT format;
  int bitsPerPixel;
  int flags;  // the library's save flags
};
const std::vector<PictureKind>& pictureKinds();

// The data of a PNG header chunk (IHDR).
std::string pngHeader(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType);
// The bytes of a PNG file of the chunks given as (type, data), each with
// its length and checksum, behind the signature.
std::string pngFile(const std::vector<std::pair<std::string, std::string>>& chunks);

// Writes a large 8-bit grey PNG cheaply: all `height` rows show `row`. Rows
// after the first are stored with the filter `laterFilter`, 2 (up) or 4
// (Paeth), either of which turns a repeated row into zeros.
bool writeRepeatedRowPng(const std::string& path, const std::vector<std::uint8_t>& row, std::uint32_t height,
                         int laterFilter);

// Vertical stripes of two lit and two dark pixels: the most runs a row can
// have with no compensation, some 45 bytes of program per four pixels. Its
// rows as grey values, as drawn rows ('1' lit), and saved as a PNG.
std::vector<std::uint8_t> stripesRow(std::uint32_t width);
std::string drawnStripesRow(std::uint32_t width);
bool writeStripesPng(const std::string& path, std::uint32_t width, std::uint32_t height);

}  // namespace vemo::testing
