#include "picture/library_reader.h"

#include <FreeImage.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "picture/image_library.h"
#include "picture/picture_file.h"
#include "picture/tiff_directories.h"
#include "picture/tiff_resolution.h"
#include "system/memory.h"

namespace vemo {
namespace {

struct LibraryImage {
  FIBITMAP* bitmap;
  ~LibraryImage() {
    if (bitmap) imageLibrary().Unload(bitmap);
  }
};

// The threshold takes only standard pictures of 1 to 32 bits. Others are
// first brought to 8 bits a channel the library's own way: 16-bit samples
// keep their top 8 bits; floating-point and other integer samples are scaled
// linearly from the picture's darkest to its lightest value.
FIBITMAP* toStandardPicture(FIBITMAP* image) {
  switch (imageLibrary().GetImageType(image)) {
    case FIT_UINT16:
      return imageLibrary().ConvertTo8Bits(image);
    case FIT_RGB16:
      return imageLibrary().ConvertTo24Bits(image);
    case FIT_RGBA16:
      return imageLibrary().ConvertTo32Bits(image);
    case FIT_RGBF:
    case FIT_RGBAF: {
      LibraryImage grey{imageLibrary().ConvertToFloat(image)};
      return grey.bitmap ? imageLibrary().ConvertToStandardType(grey.bitmap, TRUE) : nullptr;
    }
    default:
      return imageLibrary().ConvertToStandardType(image, TRUE);
  }
}

// A new one-bit copy of a loaded picture, thresholded at 127 (pictures the
// threshold does not take go through the library's standard conversions
// first); nothing when the library cannot reduce it.
FIBITMAP* thresholdedPicture(FIBITMAP* image) {
  if (FIBITMAP* oneBit = imageLibrary().Threshold(image, 127)) return oneBit;
  if (imageLibrary().GetImageType(image) == FIT_BITMAP) return nullptr;
  LibraryImage standard{toStandardPicture(image)};
  return standard.bitmap ? imageLibrary().Threshold(standard.bitmap, 127) : nullptr;
}

// Reads the picture's header alone and tells whether converting it would
// need more memory than there is: the library fills a picture's memory
// before it decodes a single row, so a header claiming an enormous picture
// would otherwise take the whole machine down with it. Counted are the
// loaded picture, a copy in a standard type, the grey copy the threshold
// makes, the one-bit raster and what the run needs beside them. Formats
// whose reader cannot stop after the header are left to the full load.
bool tooLargeForMemory(PictureFile& file, FREE_IMAGE_FORMAT format, int flags, const MemoryBeside& beside) {
  if (!imageLibrary().FIFSupportsNoPixels(format)) return false;
  LibraryImage header{file.load(format, flags | FIF_LOAD_NOPIXELS)};
  if (!header.bitmap) return false;  // the full load fails in its own way
  const long double width = imageLibrary().GetWidth(header.bitmap);
  const long double height = imageLibrary().GetHeight(header.bitmap);
  const long double rowBytes = std::ceil(width * imageLibrary().GetBPP(header.bitmap) / 32) * 4;
  const long double standardCopy = imageLibrary().GetImageType(header.bitmap) == FIT_BITMAP ? 0 : 4 * width;
  const long double oneBitRow = std::ceil(width / 32) * 4;
  const long double needed = height * (rowBytes + standardCopy + width + oneBitRow) + beside.of(width, height);
  return needed > availableMemoryBytes();
}

// Whether the library's TIFF reader keeps within its memory for each
// directory it reads of the file; a file libtiff cannot open is left to the
// library, which refuses it too.
bool tiffLayoutsReadable(const PictureFile& file) {
  const std::optional<std::vector<TiffLayout>> layouts = tiffLayouts(
      [&file](std::uint64_t at, std::uint8_t* bytes, std::size_t size) { return file.readAt(at, bytes, size); },
      file.size());
  return !layouts || std::all_of(layouts->begin(), layouts->end(), libraryReadsWithin);
}

}  // namespace

RasterReading readWithLibrary(PictureFile& file, FREE_IMAGE_FORMAT format, const MemoryBeside& beside) {
  const int flags = format == FIF_JPEG ? JPEG_ACCURATE : 0;
  if (!file.regular()) return {{}, RasterReading::kUnreadable, RasterReading::kNotAFile};
  if (format == FIF_TIFF && !tiffLayoutsReadable(file))
    return {{}, RasterReading::kUnreadable, RasterReading::kTiffLayout};
  if (tooLargeForMemory(file, format, flags, beside)) return {{}, RasterReading::kUnreadable, RasterReading::kTooLarge};
  LibraryImage loaded{file.load(format, flags)};
  if (!loaded.bitmap) return {{}, RasterReading::kUnreadable, RasterReading::kDamaged};
  std::optional<RecordedResolution> recorded =
      RecordedResolution{static_cast<double>(imageLibrary().GetDotsPerMeterX(loaded.bitmap)),
                         static_cast<double>(imageLibrary().GetDotsPerMeterY(loaded.bitmap))};
  if (format == FIF_TIFF)  // the library makes up 300 dpi where a TIFF records none
    recorded = tiffResolution(
        [&file](std::uint64_t at, std::uint8_t* bytes, std::size_t size) { return file.readAt(at, bytes, size); });
  imageLibrary().FlipVertical(loaded.bitmap);
  FIBITMAP* oneBit = thresholdedPicture(loaded.bitmap);
  if (!oneBit) return {{}, RasterReading::kUnreadable, RasterReading::kDamaged};
  // Scan line y of the flipped picture is row y, a pitch from the one before.
  BinaryRaster raster = BinaryRaster::over(
      imageLibrary().GetBits(oneBit), imageLibrary().GetPitch(oneBit), imageLibrary().GetWidth(oneBit),
      imageLibrary().GetHeight(oneBit),
      BinaryRaster::Holder(oneBit, [](void* bitmap) { imageLibrary().Unload(static_cast<FIBITMAP*>(bitmap)); }));
  RasterReading reading{std::move(raster), RasterReading::kRead};
  if (recorded && recorded->xPerMetre > 0 && recorded->yPerMetre > 0) reading.recorded = recorded;
  return reading;
}

}  // namespace vemo
