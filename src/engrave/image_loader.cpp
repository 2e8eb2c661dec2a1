/*
 * Loads a picture through FreeImage, turns it into a one-bit raster and prints its size and the
 * area to be engraved. Standard output is diverted while the library works, so quiet.end() has to
 * come before any console line, on the failure paths too. Failures leave through failureStop,
 * which does not return.
 */
#include "engrave/image_loader.h"

#include <FreeImage.h>

#include <cmath>

#include "driver/console.h"
#include "numtext/numtext.h"

namespace vemo {
namespace {

void ignoreLibraryMessage(FREE_IMAGE_FORMAT, const char*) {}

// Frees its bitmap at the end of the scope. Code that unloads it earlier must set the pointer to
// null, or it would be freed twice.
struct LibraryImage {
  FIBITMAP* bitmap;
  ~LibraryImage() {
    if (bitmap) FreeImage_Unload(bitmap);
  }
};

// The threshold takes only standard pictures of 1 to 32 bits. Others are
// first brought to 8 bits a channel the library's own way: 16-bit samples
// keep their top 8 bits; floating-point and other integer samples are scaled
// linearly from the picture's darkest to its lightest value.
FIBITMAP* toStandardPicture(FIBITMAP* image) {
  switch (FreeImage_GetImageType(image)) {
    case FIT_UINT16:
      return FreeImage_ConvertTo8Bits(image);
    case FIT_RGB16:
      return FreeImage_ConvertTo24Bits(image);
    case FIT_RGBA16:
      return FreeImage_ConvertTo32Bits(image);
    case FIT_RGBF:
    case FIT_RGBAF: {
      // The grey copy is only a step on the way and is freed on return; a failed conversion is
      // passed on as null.
      LibraryImage grey{FreeImage_ConvertToFloat(image)};
      return grey.bitmap ? FreeImage_ConvertToStandardType(grey.bitmap, TRUE) : nullptr;
    }
    default:
      return FreeImage_ConvertToStandardType(image, TRUE);
  }
}

}  // namespace

// The picture is tried as it is first; if a standard one fails, converting it would not help. The
// caller owns the result and still owns image.
FIBITMAP* thresholdedPicture(FIBITMAP* image) {
  if (FIBITMAP* oneBit = FreeImage_Threshold(image, 127)) return oneBit;
  if (FreeImage_GetImageType(image) == FIT_BITMAP) return nullptr;
  LibraryImage standard{toStandardPicture(image)};
  return standard.bitmap ? FreeImage_Threshold(standard.bitmap, 127) : nullptr;
}

// Rounds to hundredths of a millimetre, 2540 to the inch: 1000 pixels at 600 dpi give 4233.33,
// then 4233, so 42.33 mm.
float reportedSizeMm(std::uint32_t pixels, float dpi) {
  long double hundredths = std::floor(static_cast<long double>(pixels) / dpi * 2540 + 0.5L);
  return static_cast<float>(hundredths / 100);
}

BinaryRaster loadBinaryRaster(const std::string& imagePath, const Settings& settings) {
  static const bool initialised = [] {
    FreeImage_Initialise(FALSE);
    FreeImage_SetOutputMessage(ignoreLibraryMessage);
    return true;
  }();
  (void)initialised;

  QuietOutput quiet;
  const char* path = imagePath.c_str();
  // The file's content decides the format; its name is asked only when the content is not
  // recognised.
  FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path, 0);
  if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path);
  if (format == FIF_UNKNOWN) {
    quiet.end();
    failureStop("Image format unknown");
  }
  LibraryImage loaded{FreeImage_Load(format, path, format == FIF_JPEG ? JPEG_ACCURATE : 0)};
  if (!loaded.bitmap) {
    quiet.end();
    failureStop("Failed to read in the image");
  }
  FreeImage_FlipVertical(loaded.bitmap);
  FIBITMAP* oneBit = thresholdedPicture(loaded.bitmap);
  quiet.end();
  if (!oneBit) {
    // failureStop exits the process without running this function's destructors, so the picture is
    // freed by hand.
    FreeImage_Unload(loaded.bitmap);
    loaded.bitmap = nullptr;
    failureStop("Failed to read in the image");
  }
  BinaryRaster raster(oneBit);

  consoleLine("Image is " + consoleUnsigned(raster.width()) + " * " + consoleUnsigned(raster.height()) + " pixels");
  float widthMm = reportedSizeMm(raster.width(), settings.dpi);
  float heightMm = reportedSizeMm(raster.height(), settings.dpi);
  consoleLine("Engraving area (without overscan) is" + consoleSingle(widthMm) + " *" + consoleSingle(heightMm) +
              " mm.");
  // Overscan counts on both sides: 5 mm and a width of 42.33 mm make 52.33 mm. The height gets
  // none.
  float totalWidthMm = static_cast<float>(2 * static_cast<long double>(settings.overscanMm) + widthMm);
  consoleLine("Total scan area (with overscan) is" + consoleSingle(totalWidthMm) + " *" + consoleSingle(heightMm) +
              " mm.");
  FreeImage_Unload(loaded.bitmap);
  loaded.bitmap = nullptr;
  consoleLine("Image loaded successfully");
  return raster;
}

}  // namespace vemo
