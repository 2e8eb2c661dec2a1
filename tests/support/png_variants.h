// The set of PNG files that the rows reader and the library path must read
// alike: every kind of picture, chunk and damage.
#pragma once

#include <string>
#include <vector>

#include "support/png_builder.h"

namespace vemo::testing {

// What the library does with a variant by the rules of the format: a whole
// file is read, a damaged critical chunk or a file cut short is refused; some
// damage is for libpng's judgement and either is right.
enum class LibraryDecision { kRead, kRefused, kEither };

struct PngVariant {
  std::string group;  // what is varied: "sizes", "gAMA", "cut", ...
  std::string name;   // the base picture and the change
  std::string bytes;
  LibraryDecision expected;
};

// Every colour type and depth at many sizes, plain and interlaced, with
// gamma and colour-space chunks, transparency, background, significant bits
// and text, the image data in one or many IDATs, damaged checksums and
// compressed data, header damage and limits, files cut short and files that
// go on after their end, and chunk lists edited at random. The same list on
// every run.
std::vector<PngVariant> pngVariants();

}  // namespace vemo::testing
