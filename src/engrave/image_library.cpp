#include "engrave/image_library.h"

#include <FreeImage.h>

#include "engrave/picture_file.h"

namespace vemo {

void useImageLibrary() {
  static const bool ready = [] {
    FreeImage_Initialise(FALSE);
    // Messages go to the load in progress, which judges them; none reaches
    // the console.
    PictureFile::watchLibraryMessages();
    return true;
  }();
  (void)ready;
}

}  // namespace vemo
