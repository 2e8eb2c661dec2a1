#include "inspect/artwork_loader.h"

#include <FreeImage.h>

#include "driver/console.h"

namespace vemo::inspect {
namespace {

void ignoreLibraryMessage(FREE_IMAGE_FORMAT, const char*) {}

struct LibraryImage {
  FIBITMAP* bitmap;
  ~LibraryImage() {
    if (bitmap) FreeImage_Unload(bitmap);
  }
};

// The threshold takes only standard pictures; the converter brings other
// kinds (16-bit grey, 48- and 64-bit colour, floating point) to 8 bits a
// channel first, and so does this.
FIBITMAP* standardPicture(FIBITMAP* image) {
  switch (FreeImage_GetImageType(image)) {
    case FIT_UINT16:
      return FreeImage_ConvertTo8Bits(image);
    case FIT_RGB16:
    case FIT_RGBF:
      return FreeImage_ConvertTo24Bits(image);
    case FIT_RGBA16:
    case FIT_RGBAF:
      return FreeImage_ConvertTo32Bits(image);
    case FIT_FLOAT: {
      LibraryImage colour{FreeImage_ConvertToRGBF(image)};
      return colour.bitmap ? FreeImage_ConvertTo24Bits(colour.bitmap) : nullptr;
    }
    default:
      return FreeImage_ConvertToStandardType(image, TRUE);
  }
}

}  // namespace

void useImageLibrary() {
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
  if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path.c_str());
  if (format == FIF_UNKNOWN) throw UnreadableArtwork("cannot read the image " + path + ": format unknown");
  LibraryImage loaded{FreeImage_Load(format, path.c_str(), format == FIF_JPEG ? JPEG_ACCURATE : 0)};
  if (!loaded.bitmap) throw UnreadableArtwork("cannot read the image " + path + ": the image library cannot load it");
  FreeImage_FlipVertical(loaded.bitmap);
  FIBITMAP* oneBit = FreeImage_Threshold(loaded.bitmap, 127);
  if (!oneBit && FreeImage_GetImageType(loaded.bitmap) != FIT_BITMAP) {
    LibraryImage standard{standardPicture(loaded.bitmap)};
    if (standard.bitmap) oneBit = FreeImage_Threshold(standard.bitmap, 127);
  }
  if (!oneBit) throw UnreadableArtwork("cannot read the image " + path + ": the image library cannot threshold it");
  return BinaryRaster(oneBit);
}

}  // namespace vemo::inspect
