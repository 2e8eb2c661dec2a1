#include "picture/image_reader.h"

#include <FreeImage.h>

#include <optional>

#include "picture/bmp_rows.h"
#include "picture/image_library.h"
#include "picture/library_reader.h"
#include "picture/picture_file.h"
#include "picture/png_rows.h"
#include "system/quiet_output.h"

namespace vemo {
namespace {

// The rows readers, chosen by the file's first bytes: the library takes
// every file that starts with the PNG signature for a PNG and every one
// that starts with "BM" for a BMP. Nothing when the library must decide:
// a file the rows reader cannot read is left to it, which decides what is
// damaged.
std::optional<RasterReading> readRows(const PictureFile& file, const char* path, const MemoryBeside& beside,
                                      const OnRasterSize& onSize, ReadingProgress* progress) {
  const auto read = [](BinaryRaster& raster, const std::optional<RecordedResolution>& recorded) {
    RasterReading reading{std::move(raster), RasterReading::kRead};
    reading.recorded = recorded;
    return reading;
  };
  const auto tooLarge = [] { return RasterReading{{}, RasterReading::kUnreadable, RasterReading::kTooLarge}; };
  if (file.head().starts_with("\x89PNG\r\n\x1a\n")) {
    PngRows rows = readPngRows(path, beside, onSize, progress);
    if (rows.outcome == PngRows::kRead) return read(rows.raster, rows.recorded);
    if (rows.outcome == PngRows::kTooLarge) return tooLarge();
  } else if (file.head().starts_with("BM")) {
    BmpRows rows = readBmpRows(path, beside, onSize);
    if (rows.outcome == BmpRows::kRead) return read(rows.raster, rows.recorded);
    if (rows.outcome == BmpRows::kTooLarge) return tooLarge();
  }
  return std::nullopt;
}

}  // namespace

RasterReading readBinaryRaster(const std::string& imagePath, const MemoryBeside& beside, const OnRasterSize& onSize,
                               ReadingProgress* progress) {
  QuietOutput quiet;
  const char* path = imagePath.c_str();
  PictureFile file(imagePath);
  if (file.regular())
    if (std::optional<RasterReading> rows = readRows(file, path, beside, onSize, progress)) return std::move(*rows);
  if (!useImageLibrary()) return {{}, RasterReading::kLibraryMissing};
  const FREE_IMAGE_FORMAT format = file.detectFormat(imagePath);
  // A file that cannot be opened is that, whatever its name says.
  if (file.openError())
    return {{},
            format == FIF_UNKNOWN ? RasterReading::kFormatUnknown : RasterReading::kUnreadable,
            RasterReading::kCannotOpen,
            file.openError()};
  if (format == FIF_UNKNOWN)
    return {{}, RasterReading::kFormatUnknown, file.otherKind() ? RasterReading::kNotAFile : RasterReading::kNoProblem};
  // A device or a FIFO never ends: some readers would read it for ever.
  if (!file.regular()) return {{}, RasterReading::kUnreadable, RasterReading::kNotAFile};
  return readWithLibrary(file, format, beside);
}

}  // namespace vemo
