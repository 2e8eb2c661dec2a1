// What every conversion writes, whatever reads its picture: a file as large
// as the machine program, written in blocks of the converter's size.
#pragma once

#include <cstdint>

namespace vemo::bench {

// False when the file cannot be written whole.
bool writeProgramSizedFile(const char* outputPath, std::uint64_t bytes);

}  // namespace vemo::bench
