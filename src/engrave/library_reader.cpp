#include "engrave/library_reader.h"

#include <FreeImage.h>

#include <cmath>
#include <cstdio>

#include "engrave/memory.h"

namespace vemo {
namespace {

struct LibraryImage {
  FIBITMAP* bitmap;
  ~LibraryImage() {
    if (bitmap) FreeImage_Unload(bitmap);
  }
};

// The image file as the library reads it, noting whether the reader asked
// for bytes past its end. Some readers fill in what a file cut short lacks
// (blank rows for BMP and TIFF, grey blocks for JPEG) and report success:
// such a picture would burn a board with parts missing.
class ImageFile {
 public:
  explicit ImageFile(const char* path) : file_(std::fopen(path, "rbe")) {}
  ~ImageFile() {
    if (file_) std::fclose(file_);
  }
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  FIBITMAP* load(FREE_IMAGE_FORMAT format, int flags) {
    if (!file_) return nullptr;
    std::rewind(file_);
    shortRead_ = emptyRead_ = false;
    FreeImageIO io{&ImageFile::read, &ImageFile::write, &ImageFile::seek, &ImageFile::tell};
    return FreeImage_LoadFromHandle(format, &io, static_cast<fi_handle>(this), flags);
  }

  // Whether the last load wanted more than the file holds. Only readers
  // known to read exactly what a whole file holds are judged; the JPEG
  // reader takes blocks, so only a read that found nothing left counts.
  bool cutShort(FREE_IMAGE_FORMAT format) const {
    switch (format) {
      case FIF_BMP:
      case FIF_TIFF:
        return shortRead_;
      case FIF_JPEG:
        return emptyRead_;
      default:
        return false;
    }
  }

 private:
  static unsigned DLL_CALLCONV read(void* buffer, unsigned size, unsigned count, fi_handle handle) {
    auto* self = static_cast<ImageFile*>(handle);
    std::size_t got = std::fread(buffer, size, count, self->file_);
    if (got < count && size > 0) {
      self->shortRead_ = true;
      if (got == 0) self->emptyRead_ = true;
    }
    return static_cast<unsigned>(got);
  }
  static unsigned DLL_CALLCONV write(void*, unsigned, unsigned, fi_handle) { return 0; }
  static int DLL_CALLCONV seek(fi_handle handle, long offset, int origin) {
    return std::fseek(static_cast<ImageFile*>(handle)->file_, offset, origin);
  }
  static long DLL_CALLCONV tell(fi_handle handle) { return std::ftell(static_cast<ImageFile*>(handle)->file_); }

  std::FILE* file_;
  bool shortRead_ = false;
  bool emptyRead_ = false;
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
      LibraryImage grey{FreeImage_ConvertToFloat(image)};
      return grey.bitmap ? FreeImage_ConvertToStandardType(grey.bitmap, TRUE) : nullptr;
    }
    default:
      return FreeImage_ConvertToStandardType(image, TRUE);
  }
}

// A new one-bit copy of a loaded picture, thresholded at 127 (pictures the
// threshold does not take go through the library's standard conversions
// first); nothing when the library cannot reduce it.
FIBITMAP* thresholdedPicture(FIBITMAP* image) {
  if (FIBITMAP* oneBit = FreeImage_Threshold(image, 127)) return oneBit;
  if (FreeImage_GetImageType(image) == FIT_BITMAP) return nullptr;
  LibraryImage standard{toStandardPicture(image)};
  return standard.bitmap ? FreeImage_Threshold(standard.bitmap, 127) : nullptr;
}

// Reads the picture's header alone and tells whether converting it would
// need more memory than there is: the library fills a picture's memory
// before it decodes a single row, so a header claiming an enormous picture
// would otherwise take the whole machine down with it. Counted are the
// loaded picture, a copy in a standard type, the grey copy the threshold
// makes, the one-bit raster and what the run needs beside them. Formats
// whose reader cannot stop after the header are left to the full load.
bool tooLargeForMemory(ImageFile& file, FREE_IMAGE_FORMAT format, int flags, const MemoryBeside& beside) {
  if (!FreeImage_FIFSupportsNoPixels(format)) return false;
  LibraryImage header{file.load(format, flags | FIF_LOAD_NOPIXELS)};
  if (!header.bitmap) return false;  // the full load fails in its own way
  const long double width = FreeImage_GetWidth(header.bitmap);
  const long double height = FreeImage_GetHeight(header.bitmap);
  const long double rowBytes = std::ceil(width * FreeImage_GetBPP(header.bitmap) / 32) * 4;
  const long double standardCopy = FreeImage_GetImageType(header.bitmap) == FIT_BITMAP ? 0 : 4 * width;
  const long double oneBitRow = std::ceil(width / 32) * 4;
  const long double needed = height * (rowBytes + standardCopy + width + oneBitRow) + beside.of(width, height);
  return needed > availableMemoryBytes();
}

}  // namespace

RasterReading readWithLibrary(const char* path, FREE_IMAGE_FORMAT format, const MemoryBeside& beside) {
  const int flags = format == FIF_JPEG ? JPEG_ACCURATE : 0;
  ImageFile file(path);
  if (tooLargeForMemory(file, format, flags, beside)) return {{}, RasterReading::kUnreadable};
  LibraryImage loaded{file.load(format, flags)};
  if (!loaded.bitmap || file.cutShort(format)) return {{}, RasterReading::kUnreadable};
  FreeImage_FlipVertical(loaded.bitmap);
  FIBITMAP* oneBit = thresholdedPicture(loaded.bitmap);
  if (!oneBit) return {{}, RasterReading::kUnreadable};
  return {BinaryRaster(oneBit), RasterReading::kRead};
}

}  // namespace vemo
