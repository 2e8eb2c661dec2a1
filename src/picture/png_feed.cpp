#include "picture/png_feed.h"

#include <isa-l/igzip_lib.h>

#include <algorithm>
#include <cstring>
#include <exception>

namespace vemo {
namespace {

constexpr std::uint32_t kIdat = 0x49444154;  // "IDAT"
constexpr std::size_t kInputBytes = std::size_t{256} << 10;
constexpr std::size_t kOutputBytes = std::size_t{256} << 10;
// The most a stored block holds; one block a chunk.
constexpr std::uint64_t kBlockBytes = 65535;
// The zlib stream's header: deflate with a window of 256 bytes (stored
// blocks look nowhere back, and zlib keeps no more than the window of what
// it copies), and its check bits.
constexpr std::uint8_t kZlibHead[2] = {0x08, 0x1d};

std::uint32_t bigEndian32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

std::uint8_t* putBigEndian32(std::uint8_t* p, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) *p++ = static_cast<std::uint8_t>(value >> shift);
  return p;
}

// A stored block's head: final or not, its length and the length's
// complement, low bytes first.
std::uint8_t* putStoredHead(std::uint8_t* p, bool final, std::uint32_t length) {
  *p++ = final ? 1 : 0;
  *p++ = static_cast<std::uint8_t>(length), *p++ = static_cast<std::uint8_t>(length >> 8);
  *p++ = static_cast<std::uint8_t>(~length), *p++ = static_cast<std::uint8_t>(~length >> 8);
  return p;
}

}  // namespace

PngFeed::PngFeed(std::FILE* file, png_structp png, png_infop info)
    : file_(file),
      png_(png),
      info_(info),
      inflater_(std::make_unique<inflate_state>()),
      input_(kInputBytes),
      output_(kOutputBytes) {}

PngFeed::~PngFeed() = default;

void PngFeed::read(png_structp png, png_bytep data, std::size_t size) {
  auto* feed = static_cast<PngFeed*>(png_get_io_ptr(png));
  bool served = false;
  try {
    served = feed->serve(data, size);
  } catch (const std::exception&) {
    // No exception may pass through libpng (the check on this thread, where
    // no thread could be had, takes memory for its reads).
  }
  if (!served) {
    feed->phase_ = Phase::kGivenUp;
    png_error(png, "Read error");
  }
}

bool PngFeed::serve(std::uint8_t* data, std::size_t size) {
  switch (phase_) {
    case Phase::kBefore:
    case Phase::kAfter:
      return passOn(data, size);
    case Phase::kStored:
      return serveStored(data, size);
    case Phase::kGivenUp:
      break;
  }
  return false;
}

bool PngFeed::fromFile(std::uint8_t* data, std::size_t size) {
  if (size == 0) return true;
  if (std::fread(data, size, 1, file_) != 1) return false;
  offset_ += size;
  return true;
}

// The file as it is, chunk by chunk: each chunk's head is read ahead, and
// the first IDAT chunk's starts the stored chunks.
bool PngFeed::passOn(std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    if (headGiven_ == sizeof head_ && offset_ == chunkStart_) {
      const std::uint64_t at = offset_;
      if (!fromFile(head_, sizeof head_)) return false;
      headGiven_ = 0;
      chunkStart_ = at + 12 + bigEndian32(head_);
      if (restoreChecksums_) {
        png_set_crc_action(png_, PNG_CRC_DEFAULT, PNG_CRC_NO_CHANGE);
        restoreChecksums_ = false;
      }
      if (phase_ == Phase::kBefore && bigEndian32(head_ + 4) == kIdat) {
        // libpng reads a chunk's head by itself.
        if (size != sizeof head_ || !startStored()) return false;
        return serveStored(data, size);
      }
    }
    if (headGiven_ < sizeof head_) {
      const std::size_t n = std::min(size, sizeof head_ - headGiven_);
      std::memcpy(data, head_ + headGiven_, n);
      headGiven_ += n, data += n, size -= n;
      continue;
    }
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, chunkStart_ - offset_));
    if (!fromFile(data, n)) return false;
    data += n, size -= n;
  }
  return true;
}

// At the first IDAT chunk's head, read ahead: libpng has read the header
// chunk, whose fields tell the image data's size.
bool PngFeed::startStored() {
  const std::uint32_t width = png_get_image_width(png_, info_), height = png_get_image_height(png_, info_);
  if (width == 0 || height == 0) return false;
  image_ = pngImageData(width, height, png_get_bit_depth(png_, info_), png_get_channels(png_, info_),
                        png_get_interlace_type(png_, info_) != PNG_INTERLACE_NONE);
  inputLeft_ = bigEndian32(head_);
  if (inputLeft_ > image_.longestChunk) return false;
  try {
    check_.emplace(fileno(file_), offset_ - sizeof head_, image_.longestChunk);
  } catch (const std::exception&) {
    return false;
  }
  isal_inflate_init(inflater_.get());
  inflater_->crc_flag = ISAL_ZLIB;
  headGiven_ = sizeof head_;
  if (png_get_interlace_type(png_, info_) == PNG_INTERLACE_NONE) {
    // Rows no longer than the output: it holds as many whole rows as fit.
    const unsigned pixelBits = png_get_bit_depth(png_, info_) * png_get_channels(png_, info_);
    const std::uint64_t rowBytes = (std::uint64_t{width} * pixelBits + 7) / 8;
    if (rowBytes < kOutputBytes) {
      unfilter_.emplace(static_cast<std::size_t>(rowBytes), std::max(1u, pixelBits / 8));
      output_.resize(kOutputBytes / unfilter_->rowSize() * unfilter_->rowSize());
    }
  }
  chunks_ = (image_.bytes + kBlockBytes - 1) / kBlockBytes;
  chunk_ = 0;
  startChunk();
  png_set_crc_action(png_, PNG_CRC_QUIET_USE, PNG_CRC_NO_CHANGE);
  phase_ = Phase::kStored;
  return true;
}

// The head and block head of stored chunk chunk_, or the last chunk: the
// final empty block and the stream's checksum.
void PngFeed::startChunk() {
  std::uint8_t* p = fixed_;
  if (chunk_ < chunks_) {
    const auto bytes = static_cast<std::uint32_t>(std::min(kBlockBytes, image_.bytes - chunk_ * kBlockBytes));
    const std::uint32_t length = (chunk_ == 0 ? sizeof kZlibHead : 0) + 5 + bytes;
    p = putBigEndian32(putBigEndian32(p, length), kIdat);
    if (chunk_ == 0) p = std::copy(std::begin(kZlibHead), std::end(kZlibHead), p);
    p = putStoredHead(p, false, bytes);
    dataLeft_ = bytes;
  } else {
    p = putBigEndian32(putBigEndian32(p, 5 + 4), kIdat);
    p = putBigEndian32(putStoredHead(p, true, 0), inflater_->crc);
    dataLeft_ = 0;
  }
  fixedAt_ = 0, fixedEnd_ = static_cast<std::size_t>(p - fixed_);
  checksumLeft_ = 4;  // not checked: any bytes do
}

bool PngFeed::serveStored(std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    std::size_t n = 0;
    if (fixedAt_ < fixedEnd_) {
      n = std::min(size, fixedEnd_ - fixedAt_);
      std::memcpy(data, fixed_ + fixedAt_, n);
      fixedAt_ += n;
    } else if (dataLeft_ > 0) {
      if (outputAt_ == outputEnd_ && !inflateMore()) return false;
      n = static_cast<std::size_t>(std::min<std::uint64_t>({size, dataLeft_, outputEnd_ - outputAt_}));
      std::memcpy(data, output_.data() + outputAt_, n);
      outputAt_ += n, dataLeft_ -= n;
    } else if (checksumLeft_ > 0) {
      n = std::min(size, checksumLeft_);
      std::memset(data, 0, n);
      checksumLeft_ -= n;
    } else if (chunk_ == chunks_) {
      // The stored chunks are given: on in the file after the original ones.
      phase_ = Phase::kAfter;
      chunkStart_ = offset_;
      restoreChecksums_ = true;
      return passOn(data, size);
    } else {
      ++chunk_;
      if (chunk_ == chunks_ && !endOfStream()) return false;
      startChunk();
    }
    data += n, size -= n;
  }
  return true;
}

// ISA-L on through the original chunks' data, into output_.
bool PngFeed::inflateMore() {
  outputAt_ = 0;
  outputEnd_ = inflate(output_.data(), output_.size());
  // ISA-L keeps the window it looks back into of its own from one call to
  // the next: the output is the feed's to change.
  if (unfilter_) unfilter_->undo(output_.data(), outputEnd_);
  return outputEnd_ > 0;
}

std::size_t PngFeed::inflate(std::uint8_t* out, std::size_t size) {
  inflater_->next_out = out;
  inflater_->avail_out = static_cast<std::uint32_t>(size);
  while (inflater_->avail_out > 0 && !ended_ && !broken_) {
    // ISA-L takes in more than it decodes: input is read only when what
    // it holds is decoded.
    if (inflater_->avail_in == 0 && needsInput_ && !nextInput()) {
      broken_ = true;
      break;
    }
    if (isal_inflate(inflater_.get()) != ISAL_DECOMP_OK) {
      broken_ = true;
      break;
    }
    if (inflater_->block_state == ISAL_BLOCK_FINISH) {
      broken_ = !streamEnded();
      break;
    }
    // Short of the end, ISA-L stops with room to spare only when its input
    // is used up.
    needsInput_ = inflater_->avail_out > 0;
    if (needsInput_ && inflater_->avail_in > 0) broken_ = true;
  }
  return size - inflater_->avail_out;
}

// The original chunks' data, chunk after chunk.
bool PngFeed::nextInput() {
  while (inputLeft_ == 0) {
    // The chunk's checksum (IdatRunCheck checks it), and the next chunk's
    // head: the stream goes on, so it must be another IDAT chunk.
    std::uint8_t skipped[4], head[8];
    if (!fromFile(skipped, 4) || !fromFile(head, 8) || bigEndian32(head + 4) != kIdat) return false;
    inputLeft_ = bigEndian32(head);
    if (inputLeft_ > image_.longestChunk) return false;
  }
  const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(inputLeft_, input_.size()));
  if (!fromFile(input_.data(), n)) return false;
  inputLeft_ -= n;
  inflater_->next_in = input_.data();
  inflater_->avail_in = static_cast<std::uint32_t>(n);
  return true;
}

// ISA-L found the stream's end and its checksum right: it must end with
// the chunk's data (ISA-L may hold the bits that padded the last block
// to a byte, no whole byte), past the chunk's checksum.
bool PngFeed::streamEnded() {
  std::uint8_t skipped[4];
  if (inflater_->avail_in != 0 || inflater_->read_in_length >= 8 || inputLeft_ != 0 || !fromFile(skipped, 4))
    return false;
  ended_ = true;
  return true;
}

// Before libpng is given the stream's end: ISA-L made exactly the image
// data and came to the end of the stream with it, and the check beside it
// found the same end, the same size and nothing wrong.
bool PngFeed::endOfStream() {
  if (outputAt_ != outputEnd_ || broken_) return false;
  std::uint8_t spare[64];
  if (!ended_ && (inflate(spare, sizeof spare) > 0 || !ended_)) return false;
  if (inflater_->total_out != image_.bytes) return false;
  const IdatRun run = check_->verdict();
  return run.sound && run.end == offset_ && run.made == image_.bytes;
}

}  // namespace vemo
