#include "picture/zlib_stream_check.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vemo {
namespace {

// A step (a block header, a symbol with its distance) reads at most this
// many bytes: a step starts only with as many ahead, or once the stream is
// whole (then zero bytes stand past its end, and a step that reads into
// them finds the stream cut short).
constexpr std::size_t kLookahead = 1024;

constexpr unsigned kMaxBits = 15;

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                             33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                             1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// The order in which a dynamic block gives the lengths of the code-length
// code.
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

enum class Kind { kCodeLengths, kLengths, kDistances };

unsigned reversed(unsigned code, unsigned length) {
  unsigned out = 0;
  for (unsigned i = 0; i < length; ++i) out = out << 1 | ((code >> i) & 1);
  return out;
}

// The code of `count` symbols of the given lengths, by zlib's rules: never
// over-subscribed; complete, but for a single code of one bit among
// literals and lengths or distances, and distances may have no code at all.
bool build(const std::uint8_t* lengths, unsigned count, Kind kind, ZlibStreamCheck::Code& code) {
  std::fill(std::begin(code.count), std::end(code.count), std::uint16_t{0});
  for (unsigned s = 0; s < count; ++s) ++code.count[lengths[s]];
  code.count[0] = 0;
  unsigned longest = kMaxBits;
  while (longest > 0 && code.count[longest] == 0) --longest;
  std::fill(std::begin(code.fast), std::end(code.fast), std::uint16_t{0});
  if (longest == 0) return kind == Kind::kDistances;  // every decoding then fails
  int left = 1;
  for (unsigned length = 1; length <= kMaxBits; ++length) {
    left = 2 * left - code.count[length];
    if (left < 0) return false;  // over-subscribed
  }
  if (left > 0 && (kind == Kind::kCodeLengths || longest != 1)) return false;  // incomplete
  std::uint16_t offsets[kMaxBits + 2] = {};
  for (unsigned length = 1; length <= kMaxBits; ++length) offsets[length + 1] = offsets[length] + code.count[length];
  for (unsigned s = 0; s < count; ++s)
    if (lengths[s]) code.symbols[offsets[lengths[s]]++] = static_cast<std::uint16_t>(s);
  unsigned next = 0, index = 0;
  for (unsigned length = 1; length <= ZlibStreamCheck::Code::kFastBits; ++length, next <<= 1)
    for (unsigned k = 0; k < code.count[length]; ++k, ++next, ++index) {
      const auto entry = static_cast<std::uint16_t>(code.symbols[index] << 4 | length);
      for (unsigned at = reversed(next, length); at < (1u << ZlibStreamCheck::Code::kFastBits); at += 1u << length)
        code.fast[at] = entry;
    }
  return true;
}

struct FixedCodes {
  ZlibStreamCheck::Code lengths, distances;
  FixedCodes() {
    std::uint8_t l[288];
    std::fill(l, l + 144, 8), std::fill(l + 144, l + 256, 9), std::fill(l + 256, l + 280, 7),
        std::fill(l + 280, l + 288, 8);
    build(l, 288, Kind::kLengths, lengths);
    std::uint8_t d[32];
    std::fill(d, d + 32, 5);
    build(d, 32, Kind::kDistances, distances);
  }
};

const FixedCodes& fixedCodes() {
  static const FixedCodes codes;
  return codes;
}

}  // namespace

ZlibStreamCheck::ZlibStreamCheck() { buffer_.reserve(1 << 16); }

ZlibStreamCheck::Verdict ZlibStreamCheck::verdict() const {
  if (mode_ == Mode::kBroken) return Verdict::kBroken;
  if (!finished_) return Verdict::kGoingOn;
  // A window smaller than the data might not hold a distance back; zlib
  // is left to judge such a stream.
  const bool windowHolds = windowBits_ == 15 || made_ <= (std::uint64_t{1} << windowBits_);
  return mode_ == Mode::kTrailer && trailer_ == 4 && windowHolds ? Verdict::kSound : Verdict::kBroken;
}

void ZlibStreamCheck::take(const std::uint8_t* data, std::size_t size) {
  if (finished_ || mode_ == Mode::kBroken) return;
  if (mode_ == Mode::kTrailer) {
    trailer_ += size;
    return;
  }
  skipStored(data, size);
  if (size == 0) return;
  // The bytes behind those whose bits the bit buffer still holds go.
  const std::size_t done = pos_ - std::min<std::size_t>(pos_, (count_ + 7) / 8);
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(done));
  pos_ -= done;
  buffer_.insert(buffer_.end(), data, data + size);
  run();
}

ZlibStreamCheck::Verdict ZlibStreamCheck::finish() {
  if (!finished_ && mode_ != Mode::kBroken && mode_ != Mode::kTrailer) {
    realEnd_ = buffer_.size();
    buffer_.resize(buffer_.size() + kLookahead);
    finished_ = true;
    run();
    if (mode_ != Mode::kTrailer && mode_ != Mode::kBroken) mode_ = Mode::kBroken;  // cut short
  }
  finished_ = true;
  return verdict();
}

// A stored block's bytes passed over where they come, without a copy.
void ZlibStreamCheck::skipStored(const std::uint8_t*& data, std::size_t& size) {
  if (mode_ != Mode::kStored || count_ > 0 || pos_ < buffer_.size()) return;
  const std::size_t passed = static_cast<std::size_t>(std::min<std::uint64_t>(storedLeft_, size));
  data += passed, size -= passed, storedLeft_ -= passed, made_ += passed;
  if (storedLeft_ == 0) mode_ = finalBlock_ ? Mode::kTrailer : Mode::kBlock;
  if (mode_ == Mode::kTrailer) trailer_ += size, size = 0;
}

bool ZlibStreamCheck::enoughAhead() const {
  if (finished_) return bitsTaken() <= std::uint64_t{realEnd_} * 8;
  return std::uint64_t{buffer_.size()} * 8 - bitsTaken() >= kLookahead * 8;
}

void ZlibStreamCheck::run() {
  while (mode_ != Mode::kBroken && mode_ != Mode::kTrailer) {
    if (mode_ == Mode::kStored) {
      stored();
      if (mode_ == Mode::kStored) return;  // the block goes on in bytes to come
      continue;
    }
    if (!enoughAhead()) return;
    if (mode_ == Mode::kHeader)
      header();
    else if (mode_ == Mode::kBlock)
      block();
    else
      symbols();
    if (finished_ && bitsTaken() > std::uint64_t{realEnd_} * 8) mode_ = Mode::kBroken;  // read past the end
  }
  if (mode_ == Mode::kTrailer) {
    // The checksum starts at the next byte; what lies beyond this point
    // is counted, not kept.
    const std::uint64_t taken = (bitsTaken() + 7) / 8;
    const std::uint64_t real = finished_ ? realEnd_ : buffer_.size();
    if (taken > real) {
      mode_ = Mode::kBroken;
      return;
    }
    trailer_ += real - taken;
    buffer_.clear(), pos_ = 0, bitBuffer_ = 0, count_ = 0;
  }
}

void ZlibStreamCheck::refill() {
  if (pos_ + 8 <= buffer_.size()) {
    std::uint64_t word;
    std::memcpy(&word, buffer_.data() + pos_, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    // The bits above count_ are the stream's next bits, or zero: or-ing the
    // same bits in again leaves them.
    bitBuffer_ |= word << count_;
    pos_ += (63 - count_) >> 3;
    count_ |= 56;
    return;
  }
  for (; count_ <= 56 && pos_ < buffer_.size(); count_ += 8) bitBuffer_ |= std::uint64_t{buffer_[pos_++]} << count_;
}

std::uint32_t ZlibStreamCheck::bits(unsigned count) {
  if (count_ < count) refill();
  const auto value = static_cast<std::uint32_t>(bitBuffer_ & ((std::uint64_t{1} << count) - 1));
  bitBuffer_ >>= count, count_ -= count;
  return value;
}

// The next symbol of `code`, or -1 where the bits are no code of it. The
// bit buffer holds at least kMaxBits bits.
int ZlibStreamCheck::decode(const Code& code) {
  const std::uint16_t entry = code.fast[bitBuffer_ & ((1u << Code::kFastBits) - 1)];
  if (entry) {
    const unsigned length = entry & 15;
    bitBuffer_ >>= length, count_ -= length;
    return entry >> 4;
  }
  int value = 0, first = 0, index = 0;
  for (unsigned length = 1; length <= kMaxBits; ++length) {
    value |= static_cast<int>(bitBuffer_ & 1);
    bitBuffer_ >>= 1, --count_;
    const int count = code.count[length];
    if (value - count < first) return code.symbols[index + (value - first)];
    index += count, first += count;
    first <<= 1, value <<= 1;
  }
  return -1;
}

void ZlibStreamCheck::header() {
  const std::uint32_t method = bits(8), flags = bits(8);
  windowBits_ = (method >> 4) + 8;
  const bool sound = (method << 8 | flags) % 31 == 0 && (method & 15) == 8 && windowBits_ <= 15 && !(flags & 0x20);
  mode_ = sound ? Mode::kBlock : Mode::kBroken;
}

void ZlibStreamCheck::block() {
  finalBlock_ = bits(1) != 0;
  switch (bits(2)) {
    case 0: {
      const unsigned skip = count_ % 8;  // to the next byte
      bitBuffer_ >>= skip, count_ -= skip;
      const std::uint32_t length = bits(16), complement = bits(16);
      if (length != (~complement & 0xffff)) return broken();
      storedLeft_ = length;
      mode_ = Mode::kStored;
      return;
    }
    case 1:
      lengths_ = &fixedCodes().lengths, distances_ = &fixedCodes().distances;
      mode_ = Mode::kCoded;
      return;
    case 2:
      dynamicCodes();
      return;
    default:
      broken();
  }
}

void ZlibStreamCheck::stored() {
  // Whole bytes still in the bit buffer first, then the buffer's.
  while (storedLeft_ > 0 && count_ >= 8) bitBuffer_ >>= 8, count_ -= 8, --storedLeft_, ++made_;
  bitBuffer_ &= count_ ? (std::uint64_t{1} << count_) - 1 : 0;  // pos_ moves on below
  const std::size_t end = finished_ ? realEnd_ : buffer_.size();
  const std::size_t passed = static_cast<std::size_t>(std::min<std::uint64_t>(storedLeft_, end - std::min(end, pos_)));
  pos_ += passed, storedLeft_ -= passed, made_ += passed;
  if (storedLeft_ == 0)
    mode_ = finalBlock_ ? Mode::kTrailer : Mode::kBlock;
  else if (finished_)
    mode_ = Mode::kBroken;  // cut short
}

void ZlibStreamCheck::dynamicCodes() {
  const unsigned literals = bits(5) + 257, distances = bits(5) + 1, codeLengths = bits(4) + 4;
  if (literals > 286 || distances > 30) return broken();
  std::uint8_t lengths[320] = {};
  for (unsigned i = 0; i < codeLengths; ++i) lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(bits(3));
  Code codeLengthCode;
  if (!build(lengths, 19, Kind::kCodeLengths, codeLengthCode)) return broken();
  std::fill(std::begin(lengths), std::end(lengths), std::uint8_t{0});
  const unsigned total = literals + distances;
  for (unsigned have = 0; have < total;) {
    if (count_ < 32) refill();
    const int symbol = decode(codeLengthCode);
    if (symbol < 0) return broken();
    if (symbol < 16) {
      lengths[have++] = static_cast<std::uint8_t>(symbol);
      continue;
    }
    std::uint8_t repeated = 0;
    unsigned times = 0;
    if (symbol == 16) {
      if (have == 0) return broken();  // nothing to repeat
      repeated = lengths[have - 1], times = 3 + bits(2);
    } else {
      times = symbol == 17 ? 3 + bits(3) : 11 + bits(7);
    }
    if (have + times > total) return broken();
    while (times--) lengths[have++] = repeated;
  }
  if (lengths[256] == 0 || !build(lengths, literals, Kind::kLengths, dynamicLengths_) ||
      !build(lengths + literals, distances, Kind::kDistances, dynamicDistances_))
    return broken();
  lengths_ = &dynamicLengths_, distances_ = &dynamicDistances_;
  mode_ = Mode::kCoded;
}

// The block's symbols up to its end, or as far as the bytes ahead allow:
// the walk that takes the time, on local copies of the bit buffer.
void ZlibStreamCheck::symbols() {
  const Code& lengths = *lengths_;
  const Code& distances = *distances_;
  const std::uint8_t* bytes = buffer_.data();
  std::uint64_t buffer = bitBuffer_, made = made_;
  unsigned count = count_;
  std::size_t pos = pos_;
  // Steps start while no more than `last` bits are taken.
  const std::int64_t last =
      finished_ ? std::int64_t(realEnd_) * 8 : (std::int64_t(buffer_.size()) - std::int64_t(kLookahead)) * 8;
  const auto take = [&](unsigned n) {
    const auto value = static_cast<unsigned>(buffer & ((std::uint64_t{1} << n) - 1));
    buffer >>= n, count -= n;
    return value;
  };
  const auto next = [&](const Code& code) {
    const std::uint16_t entry = code.fast[buffer & ((1u << Code::kFastBits) - 1)];
    if (entry) {
      take(entry & 15);
      return entry >> 4;
    }
    bitBuffer_ = buffer, count_ = count;
    const int symbol = decode(code);
    buffer = bitBuffer_, count = count_;
    return symbol;
  };
  Mode mode = Mode::kCoded;
  while (std::int64_t(pos) * 8 - count <= last) {
    if (count < 48) {
      // Eight bytes lie ahead: the lookahead, or the padding of a whole
      // stream (see refill()).
      std::uint64_t word;
      std::memcpy(&word, bytes + pos, 8);
      if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
      buffer |= word << count;
      pos += (63 - count) >> 3;
      count |= 56;
    }
    const int symbol = next(lengths);
    if (symbol >= 0 && symbol < 256) {
      ++made;
      continue;
    }
    if (symbol == 256) {
      mode = finalBlock_ ? Mode::kTrailer : Mode::kBlock;
      break;
    }
    // No code, or 286 and 287, which have codes in fixed blocks and no
    // meaning.
    if (symbol < 0 || symbol > 285) {
      mode = Mode::kBroken;
      break;
    }
    const unsigned length = kLengthBase[symbol - 257] + take(kLengthExtra[symbol - 257]);
    const int code = next(distances);
    if (code < 0 || code > 29) {
      mode = Mode::kBroken;
      break;
    }
    const unsigned distance = kDistanceBase[code] + take(kDistanceExtra[code]);
    if (distance > made) {  // before the stream's first byte
      mode = Mode::kBroken;
      break;
    }
    made += length;
  }
  bitBuffer_ = buffer, count_ = count, pos_ = pos, made_ = made, mode_ = mode;
}

}  // namespace vemo
