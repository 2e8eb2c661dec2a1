#include "picture/image_library.h"

#include <dlfcn.h>

namespace vemo {
namespace {

#define VEMO_TEXT(x) #x
#define VEMO_NUMBER_TEXT(x) VEMO_TEXT(x)
// The name the library is installed under, of the version built against.
constexpr const char* kLibraryName = "libfreeimage.so." VEMO_NUMBER_TEXT(FREEIMAGE_MAJOR_VERSION);

// The messages of the load in progress (the library's message hook has no
// user pointer).
thread_local std::vector<std::string>* gMessages = nullptr;
constexpr std::size_t kMessagesKept = 64;

void DLL_CALLCONV keepMessage(FREE_IMAGE_FORMAT, const char* message) {
  if (gMessages && gMessages->size() < kMessagesKept) gMessages->push_back(message ? message : "");
}

struct OpenedLibrary {
  ImageLibrary calls;
  std::string failure;
};

// Empty calls and the loader's reason when the library cannot be opened or
// lacks one of them.
OpenedLibrary openLibrary() {
  OpenedLibrary opened;
  // Lazily bound, as the loader binds the libraries a program names.
  void* handle = ::dlopen(kLibraryName, RTLD_LAZY | RTLD_LOCAL);
  if (!handle) {
    opened.failure = ::dlerror();
    return opened;
  }
  ImageLibrary& calls = opened.calls;
#define VEMO_FIND_CALL(name)                                                                \
  calls.name = reinterpret_cast<decltype(calls.name)>(::dlsym(handle, "FreeImage_" #name)); \
  if (!calls.name) {                                                                        \
    opened.failure = std::string(kLibraryName) + ": undefined symbol: FreeImage_" #name;    \
    opened.calls = {};                                                                      \
    return opened;                                                                          \
  }
  VEMO_IMAGE_LIBRARY_CALLS(VEMO_FIND_CALL)
#undef VEMO_FIND_CALL
  calls.Initialise(FALSE);
  // Messages go to the load in progress, which judges them; none reaches
  // the console.
  calls.SetOutputMessage(&keepMessage);
  return opened;
}

const OpenedLibrary& library() {
  static const OpenedLibrary opened = openLibrary();
  return opened;
}

}  // namespace

bool useImageLibrary() { return library().failure.empty(); }

const ImageLibrary& imageLibrary() { return library().calls; }

const std::string& imageLibraryFailure() { return library().failure; }

LibraryMessages::LibraryMessages(std::vector<std::string>& into) : previous_(gMessages) { gMessages = &into; }

LibraryMessages::~LibraryMessages() { gMessages = previous_; }

}  // namespace vemo
