/*
 * Loads an image through FreeImage and turns it into a one-bit raster, throwing UnreadableArtwork
 * at the step that fails.
 */
#include "inspect/artwork_loader.h"

#include <FreeImage.h>

#include "driver/console.h"
#include "engrave/image_loader.h"

namespace vemo::inspect {
namespace {

void ignoreLibraryMessage(FREE_IMAGE_FORMAT, const char*) {}

struct LibraryImage {
  FIBITMAP* bitmap;
  // Runs on the throws too, so a loaded bitmap is released whichever way loadArtwork() ends.
  ~LibraryImage() {
    if (bitmap) FreeImage_Unload(bitmap);
  }
};

}  // namespace

void useImageLibrary() {
  // A static local's initialiser runs once, even with several threads calling.
  static const bool ready = [] {
    FreeImage_Initialise(FALSE);
    FreeImage_SetOutputMessage(ignoreLibraryMessage);
    return true;
  }();
  (void)ready;
}

BinaryRaster loadArtwork(const std::string& path) {
  useImageLibrary();
  QuietOutput quiet;
  FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
  // The file's content decides first; its name counts only when the content is not recognised.
  if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path.c_str());
  if (format == FIF_UNKNOWN) throw UnreadableArtwork("cannot read the image " + path + ": format unknown");
  LibraryImage loaded{FreeImage_Load(format, path.c_str(), format == FIF_JPEG ? JPEG_ACCURATE : 0)};
  if (!loaded.bitmap) throw UnreadableArtwork("cannot read the image " + path + ": the image library cannot load it");
  // FreeImage stores the bottom row first; flipped, scanline 0 is the top.
  FreeImage_FlipVertical(loaded.bitmap);
  FIBITMAP* oneBit = thresholdedPicture(loaded.bitmap);
  if (!oneBit) throw UnreadableArtwork("cannot read the image " + path + ": the image library cannot threshold it");
  return BinaryRaster(oneBit);
}

}  // namespace vemo::inspect
