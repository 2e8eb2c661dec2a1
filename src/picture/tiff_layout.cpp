#include "picture/tiff_layout.h"

#include <FreeImage.h>
#include <tiff.h>

#include <algorithm>

// Each step below follows the library's TIFF reader (3.18, as Debian builds
// it): which pixels it accepts, the type and depth of the picture it makes
// for them, its way of copying them, and the sizes each way copies by.

namespace vemo {
namespace {

using Bytes = std::uint64_t;

constexpr std::uint16_t kUnset = 0xFFFF;  // what the reader's choice of copying sees for a missing tag

// The reader's first test: the pixel depth (in 16 bits, as it counts) and
// the sample size against the colour model.
bool libraryAcceptsSamples(std::uint16_t photometric, std::uint16_t bits, std::uint16_t samples) {
  switch (static_cast<std::uint16_t>(bits * samples)) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
    case 48:
    case 64:
    case 96:
    case 128:
      break;
    default:
      return false;
  }
  const bool grey = photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK;
  switch (bits) {
    case 1:
    case 4:
      return grey || photometric == PHOTOMETRIC_PALETTE;
    case 8:
      return true;
    case 16:
      return photometric != PHOTOMETRIC_PALETTE;
    case 32:
      return grey || photometric == PHOTOMETRIC_LOGLUV || (photometric == PHOTOMETRIC_RGB && samples == 3) ||
             samples == 4;
    case 64:
    case 128:
      return photometric == PHOTOMETRIC_MINISBLACK;
    default:
      return false;
  }
}

// The picture type the reader chooses from the sample format and depth.
FREE_IMAGE_TYPE pictureType(std::optional<std::uint16_t> format, std::uint16_t bits, std::uint16_t samples) {
  const auto depth = static_cast<std::uint16_t>(bits * samples);
  if (!format) {
    if (samples == 1 && depth == 16) return FIT_UINT16;
    if (samples == 1 && depth == 32) return FIT_UINT32;
    if (samples == 3 && depth == 48) return FIT_RGB16;
    if (samples >= 4 && bits == 16) return FIT_RGBA16;
    return FIT_BITMAP;
  }
  switch (*format) {
    case SAMPLEFORMAT_UINT:
      if (depth == 16) return samples == 2 ? FIT_BITMAP : FIT_UINT16;
      if (depth == 32) return samples == 4 ? FIT_BITMAP : FIT_UINT32;
      if (depth == 48 && samples == 3) return FIT_RGB16;
      if (depth == 64 && samples == 4) return FIT_RGBA16;
      return FIT_BITMAP;
    case SAMPLEFORMAT_INT:
      if (depth == 16) return samples == 3 ? FIT_BITMAP : FIT_INT16;
      if (depth == 32) return FIT_INT32;
      return FIT_BITMAP;
    case SAMPLEFORMAT_IEEEFP:
      if (depth == 32) return FIT_FLOAT;
      if (depth == 48) return samples == 3 && bits == 16 ? FIT_RGBF : FIT_BITMAP;
      if (depth == 64) return samples == 2 ? FIT_FLOAT : FIT_DOUBLE;
      if (depth == 96) return FIT_RGBF;
      return depth >= 128 ? FIT_RGBAF : FIT_BITMAP;
    case SAMPLEFORMAT_COMPLEXIEEEFP:
      return depth == 128 ? FIT_COMPLEX : FIT_BITMAP;
    default:
      return FIT_BITMAP;
  }
}

enum class Copying { kRgba, kCmyk, kGreyAndAlpha, kStrips, kTiles, kLogLuv, kHalfFloat };

// The reader's way of copying; it asks for the tags again, with other
// defaults for those missing.
Copying copyingFor(const TiffLayout& layout, FREE_IMAGE_TYPE type) {
  const std::uint16_t photometric = layout.photometric.value_or(kUnset);
  const std::uint16_t bits = layout.bitsPerSample.value_or(kUnset);
  const std::uint16_t samples = layout.samplesPerPixel.value_or(kUnset);
  Copying copying = Copying::kStrips;
  switch (photometric) {
    case PHOTOMETRIC_RGB:
      if (type == FIT_RGBF && samples == 3 && bits == 16) copying = Copying::kHalfFloat;
      break;
    case PHOTOMETRIC_YCBCR:
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB:
      copying = Copying::kRgba;
      break;
    case PHOTOMETRIC_LOGLUV:
      copying = Copying::kLogLuv;
      break;
    case PHOTOMETRIC_SEPARATED:
      if (!layout.tiled) copying = Copying::kCmyk;
      break;
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_PALETTE:
      if (samples > 1 && bits == 8) copying = Copying::kGreyAndAlpha;
      break;
  }
  return copying == Copying::kStrips && layout.tiled ? Copying::kTiles : copying;
}

// The picture the reader makes: its bits a pixel, nothing where it makes
// none (and refuses the file).
std::optional<unsigned> pictureBits(FREE_IMAGE_TYPE type, int bits, int samples) {
  const int depth = bits * samples;
  switch (type) {
    case FIT_BITMAP:
      if (depth == 16) return samples == 2 && bits == 8 ? 8u : 16u;
      if (depth > 32) return std::nullopt;
      // Depths the library's pictures do not have become 8 bits.
      return depth == 1 || depth == 4 || depth == 8 || depth == 24 || depth == 32 ? static_cast<unsigned>(depth) : 8u;
    case FIT_UINT16:
    case FIT_INT16:
      return 16u;
    case FIT_UINT32:
    case FIT_INT32:
    case FIT_FLOAT:
      return 32u;
    case FIT_DOUBLE:
    case FIT_RGBA16:
      return 64u;
    case FIT_RGB16:
      return 48u;
    case FIT_RGBF:
      return 96u;
    case FIT_RGBAF:
    case FIT_COMPLEX:
      return 128u;
    default:
      return std::nullopt;
  }
}

struct Rows {
  Bytes line, pitch;  // a row's bytes in the picture, and with its padding
};

Rows rowsOf(std::uint32_t width, unsigned bits) {
  const Bytes rowBits = Bytes{width} * bits;
  return {(rowBits + 7) / 8, (rowBits + 31) / 32 * 4};
}

Bytes fileRowBytes(std::uint32_t width, Bytes bitsPerPixel) { return (Bytes{width} * bitsPerPixel + 7) / 8; }

// The sizes the reader's pixel copy takes; any other stops it at an assertion.
bool copiesPixelsOf(Bytes size) {
  switch (size) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 8:
    case 12:
    case 16:
      return true;
    default:
      return false;
  }
}

// The palette the reader fills: two entries for one-bit grey, the whole
// colour map for a palette picture; the picture has 2^bits entries up to 8
// bits and none beyond.
bool paletteFits(std::uint16_t photometric, std::uint16_t bits, unsigned pictureBits, bool colormap) {
  const Bytes entries = pictureBits <= 8 ? Bytes{1} << pictureBits : 0;
  if (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK) return bits != 1 || entries >= 2;
  if (photometric == PHOTOMETRIC_PALETTE) return colormap && bits <= 8 && entries >= (Bytes{1} << bits);
  return true;
}

// A row copied pixel by pixel, `steps` times: the source advanced by
// `sourceStep` and read `sourceRead` bytes at each, the picture advanced by
// `step` and written `written` bytes at each.
struct PixelWalk {
  Bytes steps, sourceStep, sourceRead, step, written;
};

bool walkWithin(const PixelWalk& walk, Bytes sourceRow, Bytes pictureRow) {
  if (walk.steps == 0) return true;
  return (walk.steps - 1) * walk.sourceStep + walk.sourceRead <= sourceRow &&
         (walk.steps - 1) * walk.step + walk.written <= pictureRow;
}

Bytes ceilDiv(Bytes a, Bytes b) { return (a + b - 1) / b; }

bool stripsWithin(const TiffLayout& layout, FREE_IMAGE_TYPE type, std::uint16_t photometric, std::uint16_t bits,
                  std::uint16_t samples) {
  const std::uint16_t channels = std::min<std::uint16_t>(samples, 4);
  const std::optional<unsigned> picture = pictureBits(type, bits, channels);
  if (!picture) return true;
  if (!paletteFits(photometric, bits, *picture, layout.colormap)) return false;
  const Rows rows = rowsOf(layout.width, *picture);
  const Bytes pixelBytes = *picture / 8;
  if (layout.planarConfig == PLANARCONFIG_SEPARATE) {
    const Bytes sampleBytes = bits / 8;
    if (!copiesPixelsOf(sampleBytes)) return false;
    const Bytes sourceRow = fileRowBytes(layout.width, bits);
    const Bytes steps = ceilDiv(sourceRow, sampleBytes);
    return walkWithin({steps, sampleBytes, sampleBytes, pixelBytes, channels * sampleBytes}, sourceRow, rows.pitch);
  }
  const Bytes sourceRow = fileRowBytes(layout.width, Bytes{bits} * samples);
  if (sourceRow == rows.line) return true;  // rows copied whole
  if (!copiesPixelsOf(pixelBytes)) return false;
  const Bytes steps = ceilDiv(rows.pitch, pixelBytes);
  return walkWithin({steps, Bytes{bits} * samples / 8, pixelBytes, pixelBytes, pixelBytes}, sourceRow, rows.pitch);
}

bool cmykWithin(const TiffLayout& layout, FREE_IMAGE_TYPE type, std::uint16_t bits, std::uint16_t samples) {
  const std::uint16_t channels = std::min<std::uint16_t>(samples, 4);
  const std::optional<unsigned> picture = pictureBits(type, bits, channels);
  if (!picture) return true;
  const Rows rows = rowsOf(layout.width, *picture);
  const Bytes pixelBytes = *picture / 8, channelBytes = pixelBytes / channels;
  if (channelBytes > 2) return false;  // asserted: CMYK samples are of one or two bytes
  // A fifth sample goes to an alpha picture of its own, of one or two bytes
  // a pixel.
  const bool alpha = samples > 4 && (bits == 8 || bits == 16);
  const Bytes alphaBytes = bits == 16 ? 2 : 1;
  const Bytes alphaPitch = rowsOf(layout.width, static_cast<unsigned>(alphaBytes * 8)).pitch;
  if (layout.planarConfig == PLANARCONFIG_SEPARATE) {
    if (!copiesPixelsOf(channelBytes)) return false;
    const Bytes sourceRow = fileRowBytes(layout.width, bits);
    const Bytes steps = ceilDiv(sourceRow, channelBytes);
    if (alpha && !walkWithin({steps, channelBytes, channelBytes, alphaBytes, channelBytes}, sourceRow, alphaPitch))
      return false;
    return walkWithin({steps, channelBytes, channelBytes, pixelBytes, channels * channelBytes}, sourceRow, rows.pitch);
  }
  const Bytes sourceRow = fileRowBytes(layout.width, Bytes{bits} * samples);
  const Bytes sourcePixel = Bytes{bits} * samples / 8;
  if (sourceRow == rows.line) return true;
  if (alpha) {
    if (pixelBytes == 0) return false;  // a walk that never advances
    // Each pixel's alpha is read after its colour and written to the alpha
    // picture, a sample a step.
    const Bytes steps = ceilDiv(rows.pitch, pixelBytes), alphaRead = channelBytes > 1 ? 2 : 1;
    return walkWithin({steps, sourcePixel, pixelBytes + alphaRead, pixelBytes, pixelBytes}, sourceRow, rows.pitch) &&
           (steps - 1) * alphaBytes + alphaRead <= alphaPitch;
  }
  if (!copiesPixelsOf(pixelBytes)) return false;
  return walkWithin({ceilDiv(rows.line, pixelBytes), sourcePixel, pixelBytes, pixelBytes, pixelBytes}, sourceRow,
                    rows.pitch);
}

// Tiles are copied row by row into the picture's row at the tile's place,
// each copy cut to the picture's pitch but not its place in the row.
bool tilesWithin(const TiffLayout& layout, FREE_IMAGE_TYPE type, std::uint16_t photometric, std::uint16_t bits,
                 std::uint16_t samples) {
  const std::optional<unsigned> picture = pictureBits(type, bits, samples);
  if (!picture) return true;
  if (!paletteFits(photometric, bits, *picture, layout.colormap)) return false;
  if (layout.planarConfig == PLANARCONFIG_SEPARATE) return true;  // refused
  if (layout.tileWidth == 0) return false;
  const Bytes pitch = rowsOf(layout.width, *picture).pitch;
  const Bytes tileRow = fileRowBytes(layout.tileWidth, Bytes{bits} * samples);
  const Bytes imageRow = fileRowBytes(layout.width, Bytes{bits} * samples);
  const Bytes lastColumn = ceilDiv(layout.width, layout.tileWidth) - 1;
  if (lastColumn > 0 && (lastColumn - 1) * tileRow + std::min(pitch, tileRow) > pitch) return false;
  // The last column's copy is what is left of the file's row, where the
  // tile reaches past the picture's edge.
  const Bytes lastStart = lastColumn * tileRow;
  const bool pastEdge = (lastColumn + 1) * layout.tileWidth > layout.width;
  if (pastEdge && lastStart > imageRow) return false;
  const Bytes lastCopy = std::min(pitch, pastEdge ? imageRow - lastStart : tileRow);
  return lastCopy <= tileRow && lastStart + lastCopy <= pitch;
}

}  // namespace

bool libraryReadsWithin(const TiffLayout& layout) {
  const std::uint16_t photometric = layout.photometric.value_or(PHOTOMETRIC_MINISWHITE);
  const std::uint16_t bits = layout.bitsPerSample.value_or(1);
  const std::uint16_t samples = layout.samplesPerPixel.value_or(1);
  if (!libraryAcceptsSamples(photometric, bits, samples)) return true;
  if (layout.width == 0 || layout.width > 0x7FFFFFFF) return true;  // no picture is made
  const FREE_IMAGE_TYPE type = pictureType(layout.sampleFormat, bits, samples);
  switch (copyingFor(layout, type)) {
    case Copying::kRgba:
    case Copying::kLogLuv:
    case Copying::kHalfFloat:
      return true;
    case Copying::kGreyAndAlpha: {
      const std::optional<unsigned> picture = pictureBits(type, bits, std::min<std::uint16_t>(samples, 2));
      return !picture || paletteFits(photometric, bits, *picture, layout.colormap);
    }
    case Copying::kCmyk:
      return cmykWithin(layout, type, bits, samples);
    case Copying::kStrips:
      return stripsWithin(layout, type, photometric, bits, samples);
    case Copying::kTiles:
      return tilesWithin(layout, type, photometric, bits, samples);
  }
  return true;
}

}  // namespace vemo
