// libtiff, the image library's own TIFF reader, opened where a TIFF's
// directories are read before the image library reads the picture. It is
// the instance the image library has loaded, so that every tag means to
// these checks what it means to the library; opened on first use, as the
// image library is.
#pragma once

#include <tiffio.h>

namespace vemo {

#define VEMO_TIFF_LIBRARY_CALLS(X)        \
  X(TIFFClientOpenExt)                    \
  X(TIFFClose)                            \
  X(TIFFGetField)                         \
  X(TIFFGetFieldDefaulted)                \
  X(TIFFIsTiled)                          \
  X(TIFFLastDirectory)                    \
  X(TIFFOpenOptionsAlloc)                 \
  X(TIFFOpenOptionsFree)                  \
  X(TIFFOpenOptionsSetErrorHandlerExtR)   \
  X(TIFFOpenOptionsSetWarningHandlerExtR) \
  X(TIFFSetDirectory)                     \
  X(TIFFSetSubDirectory)

struct TiffLibrary {
#define VEMO_TIFF_LIBRARY_MEMBER(name) decltype(&::name) name = nullptr;
  VEMO_TIFF_LIBRARY_CALLS(VEMO_TIFF_LIBRARY_MEMBER)
#undef VEMO_TIFF_LIBRARY_MEMBER
};

// The library's calls, once for the whole process; nothing when it cannot
// be opened or lacks one of them.
const TiffLibrary* tiffLibrary();

}  // namespace vemo
