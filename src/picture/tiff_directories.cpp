/*
 * Opens a TIFF through libtiff with callbacks that fetch bytes from the caller's ReadAt, and
 * collects the layout tags of up to three directories. The callbacks share one Source, which holds
 * the read position and lives on the stack of tiffLayouts until the file is closed. layoutOf reads
 * whichever directory is current, so each call follows the open or a successful directory change.
 */
#include "picture/tiff_directories.h"

#include <algorithm>
#include <cstdarg>
#include <memory>

#include "picture/tiff_library.h"

namespace vemo {
namespace {

// Holds the reader by reference, so it must not outlive the call that was given it.
struct Source {
  const ReadAt& readAt;
  std::uint64_t size;
  std::uint64_t position = 0;
};

tmsize_t readSource(thandle_t handle, void* buffer, tmsize_t wanted) {
  auto* source = static_cast<Source*>(handle);
  if (wanted <= 0 || source->position >= source->size) return 0;
  // A request past the end is shortened: at position 90 of 100, asking for 16 reads 10. A failed
  // read returns -1 and leaves the position where it was.
  const std::uint64_t count =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(wanted), source->size - source->position);
  if (!source->readAt(source->position, static_cast<std::uint8_t*>(buffer), count)) return -1;
  source->position += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t writeNothing(thandle_t, void*, tmsize_t) { return -1; }

toff_t seekSource(thandle_t handle, toff_t offset, int whence) {
  auto* source = static_cast<Source*>(handle);
  const std::uint64_t base = whence == SEEK_CUR ? source->position : whence == SEEK_END ? source->size : 0;
  // The position may land past the end; readSource then returns 0 bytes.
  source->position = base + offset;
  return source->position;
}

int closeNothing(thandle_t) { return 0; }
toff_t sourceSize(thandle_t handle) { return static_cast<Source*>(handle)->size; }
// Returning 0 tells libtiff there is no mapping, so it falls back on the read callback.
int mapNothing(thandle_t, void**, toff_t*) { return 0; }
void unmapNothing(thandle_t, void*, toff_t) {}

// libtiff's complaints stay here: the image library says its own when it
// reads the file.
int quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

TiffLayout layoutOf(const TiffLibrary& tiff, TIFF* file) {
  TiffLayout layout;
  tiff.TIFFGetField(file, TIFFTAG_IMAGEWIDTH, &layout.width);
  // Keeps an absent tag apart from a stored zero: `into` is set only when libtiff reports a value.
  const auto field = [&](ttag_t tag, std::optional<std::uint16_t>& into) {
    std::uint16_t value = 0;
    if (tiff.TIFFGetField(file, tag, &value)) into = value;
  };
  field(TIFFTAG_PHOTOMETRIC, layout.photometric);
  field(TIFFTAG_BITSPERSAMPLE, layout.bitsPerSample);
  field(TIFFTAG_SAMPLESPERPIXEL, layout.samplesPerPixel);
  field(TIFFTAG_SAMPLEFORMAT, layout.sampleFormat);
  // Unlike the fields above, this one takes libtiff's default when the tag is absent.
  tiff.TIFFGetFieldDefaulted(file, TIFFTAG_PLANARCONFIG, &layout.planarConfig);
  layout.tiled = tiff.TIFFIsTiled(file) != 0;
  if (layout.tiled) tiff.TIFFGetField(file, TIFFTAG_TILEWIDTH, &layout.tileWidth);
  // The call needs somewhere to put the three tables, which stay libtiff's; only their presence is
  // recorded.
  std::uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  layout.colormap = tiff.TIFFGetField(file, TIFFTAG_COLORMAP, &red, &green, &blue) != 0;
  return layout;
}

}  // namespace

std::optional<std::vector<TiffLayout>> tiffLayouts(const ReadAt& readAt, std::uint64_t size) {
  const TiffLibrary* tiff = tiffLibrary();
  if (!tiff) return std::nullopt;
  // The deleter frees the options on every way out, including a failed open.
  const std::unique_ptr<TIFFOpenOptions, decltype(tiff->TIFFOpenOptionsFree)> options(tiff->TIFFOpenOptionsAlloc(),
                                                                                      tiff->TIFFOpenOptionsFree);
  if (!options) return std::nullopt;
  tiff->TIFFOpenOptionsSetErrorHandlerExtR(options.get(), &quiet, nullptr);
  tiff->TIFFOpenOptionsSetWarningHandlerExtR(options.get(), &quiet, nullptr);
  Source source{readAt, size};
  // "m": read through the calls above, never mapped.
  TIFF* file = tiff->TIFFClientOpenExt("", "rm", &source, &readSource, &writeNothing, &seekSource, &closeNothing,
                                       &sourceSize, &mapNothing, &unmapNothing, options.get());
  if (!file) return std::nullopt;
  std::vector<TiffLayout> layouts{layoutOf(*tiff, file)};
  std::uint16_t subdirectories = 0;
  toff_t* offsets = nullptr;
  const bool hasSubdirectory =
      tiff->TIFFGetField(file, TIFFTAG_SUBIFD, &subdirectories, &offsets) && subdirectories > 0;
  // The offset is copied now because `offsets` points into the current directory's data, which
  // libtiff releases when it moves to another.
  const toff_t subdirectory = hasSubdirectory ? offsets[0] : 0;
  toff_t exif = 0;
  // Directories count from 0, so 1 is the second. The test for a last directory must come while
  // the first is still current.
  if (tiff->TIFFGetField(file, TIFFTAG_EXIFIFD, &exif) && !tiff->TIFFLastDirectory(file) &&
      tiff->TIFFSetDirectory(file, 1))
    layouts.push_back(layoutOf(*tiff, file));
  // Goes by file offset, so it works whether or not the second directory was visited. If it fails,
  // the layouts already gathered are still returned.
  if (hasSubdirectory && tiff->TIFFSetSubDirectory(file, subdirectory)) layouts.push_back(layoutOf(*tiff, file));
  tiff->TIFFClose(file);
  return layouts;
}

}  // namespace vemo
