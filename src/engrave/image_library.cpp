#include "engrave/image_library.h"

#include <FreeImage.h>

namespace vemo {
namespace {

void ignoreLibraryMessage(FREE_IMAGE_FORMAT, const char*) {}

}  // namespace

void useImageLibrary() {
  static const bool ready = [] {
    FreeImage_Initialise(FALSE);
    FreeImage_SetOutputMessage(ignoreLibraryMessage);
    return true;
  }();
  (void)ready;
}

}  // namespace vemo
