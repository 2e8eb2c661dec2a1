// Picture files for the tests, made with the image library itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <FreeImage.h>

namespace vemo::testing {

using GreyRows = std::vector<std::vector<std::uint8_t>>;  // top row first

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

}  // namespace vemo::testing
