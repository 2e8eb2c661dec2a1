// Run-length pictures whose reader cannot show a cut file: the image
// library reads their packets ahead in blocks and, when a cut file's last
// block comes back short, decodes the stale rest of its buffer, just as the
// last block of a whole file comes back short. Walking the packets from the
// header tells whether the file holds them all.
#pragma once

#include <cstdio>

namespace vemo {

// TGA with run-length packets (image types 9 to 11); true for other TGA.
bool targaPacketsComplete(std::FILE* file, long size);

// PCX: the packets of all rows and planes and, for 256-colour pictures,
// the palette (0x0C and 768 bytes) after them.
bool pcxPacketsComplete(std::FILE* file, long size);

}  // namespace vemo
