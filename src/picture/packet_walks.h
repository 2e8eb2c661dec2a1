// Pictures whose reader cannot show damage: the image library reads the
// packets of run-length pictures ahead in blocks and, when a cut file's last
// block comes back short, decodes the stale rest of its buffer, just as the
// last block of a whole file comes back short; it copies an XPM pixel row
// that is short of the picture's width from past the row's end. Walking the
// file from its header tells whether it holds all that the reader takes.
#pragma once

#include <cstdio>

namespace vemo {

// TGA with run-length packets (image types 9 to 11); true for other TGA.
bool targaPacketsComplete(std::FILE* file, long size);

// PCX: the packets of all rows and planes and, for 256-colour pictures,
// the palette (0x0C and 768 bytes) after them.
bool pcxPacketsComplete(std::FILE* file, long size);

// XPM: a pixel row of width times characters-per-pixel characters at least
// for every row of the picture, after its colours. A file whose values the
// walk cannot read is left to the reader.
bool xpmPixelsComplete(std::FILE* file);

}  // namespace vemo
