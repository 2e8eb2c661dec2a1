#include "engrave/image_reader.h"

#include <FreeImage.h>

#include "engrave/bmp_rows.h"
#include "engrave/image_library.h"
#include "engrave/library_reader.h"
#include "engrave/picture_file.h"
#include "engrave/png_rows.h"
#include "engrave/quiet_output.h"

namespace vemo {

RasterReading readBinaryRaster(const std::string& imagePath, const MemoryBeside& beside) {
  useImageLibrary();
  QuietOutput quiet;
  const char* path = imagePath.c_str();
  PictureFile file(imagePath);
  const FREE_IMAGE_FORMAT format = file.detectFormat(imagePath);
  if (format == FIF_UNKNOWN) return {{}, RasterReading::kFormatUnknown};
  // A device or a FIFO never ends: some readers would read it for ever.
  if (!file.regular()) return {{}, RasterReading::kUnreadable};
  if (format == FIF_PNG) {
    PngRows rows = readPngRows(path, beside);
    if (rows.outcome == PngRows::kRead) return {std::move(rows.raster), RasterReading::kRead};
    if (rows.outcome == PngRows::kTooLarge) return {{}, RasterReading::kUnreadable};
    // A file libpng refuses is left to the library too, which decides what
    // is damaged; what the rows reader cannot read at all is the library's.
  }
  if (format == FIF_BMP) {
    BmpRows rows = readBmpRows(path, beside);
    if (rows.outcome == BmpRows::kRead) return {std::move(rows.raster), RasterReading::kRead};
    if (rows.outcome == BmpRows::kTooLarge) return {{}, RasterReading::kUnreadable};
  }
  return readWithLibrary(file, format, beside);
}

}  // namespace vemo
