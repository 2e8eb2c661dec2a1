// The start of the program that a picture of like rows gives, for checking
// a program cut short by an interrupt.
#pragma once

#include <cstddef>
#include <string>

namespace vemo::testing {

// The program, with the plain settings of the tests (plainSettings), of a
// picture whose rows all are `drawnRow` ('1' lit), for its first `rows`
// rows (bottom up) and without the trailer: what the program of any taller
// such picture begins with.
std::string plainProgramStart(const std::string& drawnRow, std::size_t rows);

}  // namespace vemo::testing
