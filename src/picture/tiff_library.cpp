/*
 * Opens the TIFF library at run time and looks up each listed call by name, so a caller gets
 * either a full table or a null pointer.
 */
#include "picture/tiff_library.h"

#include <dlfcn.h>

namespace vemo {
namespace {

// The name libtiff 4.5 and later is installed under, as the image library
// names it.
constexpr const char* kLibraryName = "libtiff.so.6";

struct OpenedLibrary {
  TiffLibrary calls;
  bool opened = false;
};

OpenedLibrary openLibrary() {
  OpenedLibrary opened;
  void* handle = ::dlopen(kLibraryName, RTLD_LAZY | RTLD_LOCAL);
  if (!handle) return opened;
  TiffLibrary& calls = opened.calls;
// A missing symbol returns at once with opened still false, so a partly filled table is never
// handed out.
#define VEMO_FIND_CALL(name)                                                   \
  calls.name = reinterpret_cast<decltype(calls.name)>(::dlsym(handle, #name)); \
  if (!calls.name) return opened;
  VEMO_TIFF_LIBRARY_CALLS(VEMO_FIND_CALL)
#undef VEMO_FIND_CALL
  opened.opened = true;
  return opened;
}

}  // namespace

const TiffLibrary* tiffLibrary() {
  static const OpenedLibrary library = openLibrary();
  return library.opened ? &library.calls : nullptr;
}

}  // namespace vemo
