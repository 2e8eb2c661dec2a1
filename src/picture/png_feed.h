// What libpng reads of a PNG file when ISA-L inflates its image data: the
// file as it is, byte for byte, but for the IDAT chunks up to the one the
// zlib stream ends in. Those ISA-L inflates ahead (about five times as fast
// as zlib), and libpng is given their data again as stored deflate blocks
// in IDAT chunks of its own, which its zlib only copies: libpng still
// reads every chunk, makes every transformation and finds every fault of
// the rows as it would in the file itself. The rows of a picture that is
// not interlaced come with their filters undone (RowsUnfilter, faster than
// libpng's): libpng finds them unfiltered, and any filter it would refuse
// still in its place.
//
// What libpng does not see of the image data is checked beside it: the
// original chunks' lengths and checksums and the stream by zlib's own
// rules (IdatRunCheck, on a thread of its own), the stream's checksum by
// ISA-L, and that the stream inflates to exactly the picture's rows and
// ends with the data of its last chunk. Before libpng is given the end of
// the stream, all of that must hold; otherwise, and wherever the file
// leaves the plain layout, the feed gives up: the read stops with an error,
// and the caller reads the file again with libpng's own inflater, which
// then decides.
//
// libpng's zlib is told not to compute the stored data's checksum, and
// libpng not to compute the checksums of the chunks made here: for those
// chunks alone, the check of critical chunks' checksums is off.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "picture/idat_run_check.h"
#include "picture/png_image_data.h"
#include "picture/png_unfilter.h"

struct inflate_state;

namespace vemo {

class PngFeed {
 public:
  // The file from the byte after its signature, for the libpng reading of
  // `png` and `info`, which must read through read() with this feed as its
  // io pointer.
  PngFeed(std::FILE* file, png_structp png, png_infop info);
  ~PngFeed();
  PngFeed(const PngFeed&) = delete;
  PngFeed& operator=(const PngFeed&) = delete;

  // libpng's read function.
  static void read(png_structp png, png_bytep data, std::size_t size);

  // Whether libpng was given the whole image data, found sound.
  bool delivered() const { return phase_ == Phase::kAfter; }

 private:
  enum class Phase { kBefore, kStored, kAfter, kGivenUp };

  bool serve(std::uint8_t* data, std::size_t size);
  bool fromFile(std::uint8_t* data, std::size_t size);
  bool passOn(std::uint8_t* data, std::size_t size);
  bool startStored();
  void startChunk();
  bool serveStored(std::uint8_t* data, std::size_t size);
  bool inflateMore();
  std::size_t inflate(std::uint8_t* out, std::size_t size);
  bool nextInput();
  bool streamEnded();
  bool endOfStream();

  std::FILE* const file_;
  const png_structp png_;
  const png_infop info_;
  Phase phase_ = Phase::kBefore;
  bool restoreChecksums_ = false;  // at the next chunk after the stored ones

  // The original file: the offset of the next byte read from it, and of
  // the next chunk's start while libpng reads it as it is.
  std::uint64_t offset_ = 8;
  std::uint64_t chunkStart_ = 8;
  std::uint8_t head_[8] = {};  // a chunk head read ahead, not yet given on
  std::size_t headGiven_ = 8;

  // The image data: its size, and the chunks made of it, one stored block
  // each, then the last one, which ends the stream.
  PngImageData image_{};
  std::uint64_t chunks_ = 0, chunk_ = 0;  // the stored blocks' chunks; the one being given
  std::uint8_t fixed_[32] = {};           // the chunk's own bytes before its data
  std::size_t fixedAt_ = 0, fixedEnd_ = 0;
  std::uint64_t dataLeft_ = 0;    // inflated bytes still to give in the chunk
  std::size_t checksumLeft_ = 0;  // the chunk's checksum, after its data

  // ISA-L's side: the original chunks' data read in, the data inflated.
  std::unique_ptr<inflate_state> inflater_;
  std::vector<std::uint8_t> input_, output_;
  std::size_t outputAt_ = 0, outputEnd_ = 0;
  std::uint64_t inputLeft_ = 0;  // of the original chunk's data, not yet read
  bool needsInput_ = true;       // ISA-L has decoded all it was given
  bool ended_ = false;           // the stream's end found, with the chunk's
  bool broken_ = false;          // ISA-L refused the stream, or it went on past the IDAT chunks
  std::optional<IdatRunCheck> check_;
  std::optional<RowsUnfilter> unfilter_;  // of output_, which then holds whole rows
};

}  // namespace vemo
