// The image library, set up once for the whole process.
#pragma once

namespace vemo {

// Initialises the library and keeps its messages off the console (they go
// to the picture being loaded, which judges them); every use of the
// library goes after it.
void useImageLibrary();

}  // namespace vemo
