// A zlib stream checked by the rules zlib's own inflater holds it to,
// without making its data: the header (deflate, a window of at most 32 KiB,
// its check bits, no preset dictionary), every block's type, every stored
// block's lengths, every Huffman code complete (zlib refuses an incomplete
// one unless it is a single code of one bit), every code-length repeat
// within the lengths, every symbol and distance code one that the block's
// codes define, and every distance within the data made before it. The
// Adler-32 checksum is not computed: the inflater that makes the data
// checks it.
//
// ISA-L's inflater takes some streams that zlib refuses (incomplete codes,
// a window larger than 32 KiB): a stream this check finds sound is one
// that zlib decodes whole, to the data any sound inflater makes of it.
//
// The bytes come in pieces of any size, in order; each is taken at once.
#pragma once

#include <cstdint>
#include <vector>

namespace vemo {

class ZlibStreamCheck {
 public:
  enum class Verdict {
    kGoingOn,  // the stream has not ended yet
    kSound,    // it ended, followed by exactly the four checksum bytes
    kBroken,   // zlib refuses it, or it ended otherwise
  };

  ZlibStreamCheck();

  // The stream's next `size` bytes.
  void take(const std::uint8_t* data, std::size_t size);
  // No more bytes follow.
  Verdict finish();
  // So far: kSound only once finished.
  Verdict verdict() const;
  // The bytes of data the stream makes, as far as it is checked.
  std::uint64_t made() const { return made_; }

  // A Huffman code's decoding: a table of the first bits, the canonical
  // code by its lengths for the longer codes.
  struct Code {
    static constexpr unsigned kFastBits = 10;
    std::uint16_t fast[1u << kFastBits];  // symbol << 4 | length; 0: longer, or no code
    std::uint16_t count[16];              // codes of each length
    std::uint16_t symbols[320];           // ordered by code
  };

 private:
  enum class Mode { kHeader, kBlock, kStored, kCoded, kTrailer, kBroken };

  void run();
  bool enoughAhead() const;
  void refill();
  std::uint32_t bits(unsigned count);
  int decode(const Code& code);
  void header();
  void block();
  void stored();
  void dynamicCodes();
  void symbols();
  void skipStored(const std::uint8_t*& data, std::size_t& size);
  void broken() { mode_ = Mode::kBroken; }
  std::uint64_t bitsTaken() const { return std::uint64_t{pos_} * 8 - count_; }

  Mode mode_ = Mode::kHeader;
  bool finished_ = false;
  bool finalBlock_ = false;
  std::uint32_t windowBits_ = 15;
  std::uint64_t made_ = 0;
  std::uint64_t storedLeft_ = 0;
  std::uint64_t trailer_ = 0;  // bytes after the last block
  std::vector<std::uint8_t> buffer_;
  std::size_t pos_ = 0;      // the next byte of buffer_ for the bit buffer
  std::size_t realEnd_ = 0;  // once finished: buffer_'s bytes before the padding
  std::uint64_t bitBuffer_ = 0;
  unsigned count_ = 0;  // bits in bitBuffer_
  const Code* lengths_ = nullptr;
  const Code* distances_ = nullptr;
  Code dynamicLengths_{}, dynamicDistances_{};
};

}  // namespace vemo
