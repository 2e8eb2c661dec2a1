/*
 * Restores filtered PNG rows in place by adding to each byte a prediction made from bytes already
 * restored. RowsUnfilter walks a block row by row and passes each to unfilterRow, which picks the
 * routine for the filter type. Order matters: left to right within a row, top to bottom between
 * rows, since each prediction reads restored neighbours. The last restored row is carried from one
 * call to the next. The SSE2 paths give the same bytes as the scalar loops, which finish what is
 * left of a row.
 */
#include "picture/png_unfilter.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vemo {
namespace {

constexpr unsigned kFilterNone = 0, kFilterSub = 1, kFilterUp = 2, kFilterAverage = 3, kFilterPaeth = 4;

// The sum is kept modulo 256, as the filters need: 250 + 10 gives 4.
std::uint8_t sum(unsigned x, unsigned predicted) { return static_cast<std::uint8_t>(x + predicted); }

void undoSub(std::uint8_t* row, std::size_t bytes, unsigned bpp) {
  // The first pixel has nothing to its left and stays as it is; from there row[i - bpp] is already
  // restored.
  for (std::size_t i = bpp; i < bytes; ++i) row[i] = sum(row[i], row[i - bpp]);
}

void undoUp(std::uint8_t* row, const std::uint8_t* above, std::size_t bytes) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // No byte here depends on another of its own row, so sixteen can be added independently. The
  // loads are unaligned because a row starts one byte after its filter byte.
  for (; i + 16 <= bytes; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(x, b));
  }
#endif
  for (; i < bytes; ++i) row[i] = sum(row[i], above[i]);
}

void undoAverage(std::uint8_t* row, const std::uint8_t* above, std::size_t bytes, unsigned bpp) {
  for (std::size_t i = 0; i < bytes && i < bpp; ++i) row[i] = sum(row[i], above[i] / 2u);
  // The two are added at full width before halving: 255 and 255 give 255, where an eight-bit sum
  // would wrap to 254 and give 127.
  for (std::size_t i = bpp; i < bytes; ++i) row[i] = sum(row[i], (unsigned{row[i - bpp]} + above[i]) / 2);
}

// The Paeth predictor of left a, above b and above-left c: of the three,
// the one nearest to a + b - c, a first, then b.
unsigned paethOf(int a, int b, int c) {
  // With e = a + b - c, p is e - a, q is e - b and p + q is e - c. For a = 10, b = 20, c = 15 the
  // distances are 5, 5 and 0, so c is taken. The strict comparisons below keep the earlier
  // candidate on a tie.
  const int p = b - c, q = a - c;
  int pa = std::abs(p), nearest = a;
  const int pb = std::abs(q), pc = std::abs(p + q);
  if (pb < pa) pa = pb, nearest = b;
  if (pc < pa) nearest = c;
  return static_cast<unsigned>(nearest);
}

// `from` must be at least bpp, as both rows are read bpp bytes back.
void undoPaethBytes(std::uint8_t* row, const std::uint8_t* above, std::size_t from, std::size_t to, unsigned bpp) {
  for (std::size_t i = from; i < to; ++i) row[i] = sum(row[i], paethOf(row[i - bpp], above[i], above[i - bpp]));
}

#if defined(__SSE2__)
// Sixteen bytes that repeat the `bpp` bytes at p.
template <unsigned bpp>
__m128i repeated(const std::uint8_t* p) {
  if constexpr (bpp == 1) return _mm_set1_epi8(static_cast<char>(p[0]));
  if constexpr (bpp == 2 || bpp == 4 || bpp == 8) {
    std::uint64_t v = 0;
    std::memcpy(&v, p, bpp);
    // Doubles the filled width each turn: 2 bytes become 4, then 8. With bpp 8 the loop does not
    // run.
    for (unsigned width = bpp * 8; width < 64; width *= 2) v |= v << width;
    return _mm_set1_epi64x(static_cast<long long>(v));
  }
  // Sizes 3 and 6 do not divide sixteen, so the pattern is cut off at the end: with 3, the last
  // byte is p[0].
  alignas(16) std::uint8_t bytes[16];
  for (unsigned j = 0; j < 16; ++j) bytes[j] = p[j % bpp];
  return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

// The running sums, `bpp` bytes apart, of the sixteen bytes of x.
template <unsigned bpp>
__m128i runningSums(__m128i x) {
  // Each step doubles how many earlier pixels a byte has summed. With bpp 3 the shifts are 3, 6
  // and 12, covering eight terms where sixteen bytes need at most six.
  x = _mm_add_epi8(x, _mm_slli_si128(x, bpp));
  if constexpr (2 * bpp < 16) x = _mm_add_epi8(x, _mm_slli_si128(x, 2 * bpp));
  if constexpr (4 * bpp < 16) x = _mm_add_epi8(x, _mm_slli_si128(x, 4 * bpp));
  if constexpr (8 * bpp < 16) x = _mm_add_epi8(x, _mm_slli_si128(x, 8 * bpp));
  return x;
}
#endif

// Where the row above repeats the pixel before it over sixteen bytes,
// every byte's predictor is the one to its left (b == c makes it a), and
// the sixteen are the running sums on from the pixel to the left.
template <unsigned bpp>
void undoPaeth(std::uint8_t* row, const std::uint8_t* above, std::size_t bytes) {
  std::size_t i = 0;
  for (; i < bytes && i < bpp; ++i) row[i] = sum(row[i], above[i]);  // a and c are 0: b
#if defined(__SSE2__)
  while (i + 16 <= bytes) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i - bpp));
    // One differing byte is enough to send the whole block through the scalar routine.
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(b, c)) != 0xffff) {
      undoPaethBytes(row, above, i, i + 16, bpp);
      i += 16;
      continue;
    }
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    // The pixel before the block must already be restored, so blocks go strictly in order. With
    // bpp 1, a left byte of 10 and x starting 1, 2, 3, the results start 11, 13, 16.
    const __m128i undone = _mm_add_epi8(runningSums<bpp>(x), repeated<bpp>(row + i - bpp));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), undone);
    i += 16;
  }
#endif
  undoPaethBytes(row, above, i, bytes, bpp);
}

// Turns the run-time pixel size into a template argument, because the SSE2 byte shifts need a
// constant count.
void undoPaeth(std::uint8_t* row, const std::uint8_t* above, std::size_t bytes, unsigned bpp) {
  switch (bpp) {
    case 1:
      return undoPaeth<1>(row, above, bytes);
    case 2:
      return undoPaeth<2>(row, above, bytes);
    case 3:
      return undoPaeth<3>(row, above, bytes);
    case 4:
      return undoPaeth<4>(row, above, bytes);
    case 6:
      return undoPaeth<6>(row, above, bytes);
    case 8:
      return undoPaeth<8>(row, above, bytes);
    default:  // no pixel of the format has another size
      for (std::size_t i = 0; i < bytes && i < bpp; ++i) row[i] = sum(row[i], above[i]);
      return undoPaethBytes(row, above, bpp, bytes, bpp);
  }
}

}  // namespace

void unfilterRow(unsigned type, std::uint8_t* row, const std::uint8_t* above, std::size_t bytes, unsigned bpp) {
  switch (type) {
    case kFilterSub:
      return undoSub(row, bytes, bpp);
    case kFilterUp:
      return undoUp(row, above, bytes);
    case kFilterAverage:
      return undoAverage(row, above, bytes, bpp);
    case kFilterPaeth:
      return undoPaeth(row, above, bytes, bpp);
    case kFilterNone:
    default:
      return;
  }
}

// The zeros serve as the row above the first one, and the vector's length also defines rowSize().
RowsUnfilter::RowsUnfilter(std::size_t rowBytes, unsigned bpp) : above_(rowBytes, 0), bpp_(bpp) {}

void RowsUnfilter::undo(std::uint8_t* data, std::size_t size) {
  const std::size_t rowSize = this->rowSize();
  const std::uint8_t* above = above_.data();
  std::size_t at = 0;
  for (; !stopped_ && at + rowSize <= size; at += rowSize) {
    const unsigned type = data[at];
    if (type > kFilterPaeth) break;
    unfilterRow(type, data + at + 1, above, rowSize - 1, bpp_);
    // The row now holds plain samples; with its old type left here, libpng would undo the filter a
    // second time.
    data[at] = kFilterNone;
    // The next row reads this one straight from the caller's data, which spares a copy for each
    // row.
    above = data + at + 1;
  }
  // Any leftover means an unknown type, a partial row or an earlier stop. With rows of 41 bytes
  // and a size of 171, four rows end at 164 and the 7 bytes left set the flag. An empty piece
  // changes nothing.
  if (at != size) stopped_ = true;
  // Copied because the caller may reuse its buffer before the next call. When no row was restored,
  // `above` still points at above_ and there is nothing to save.
  if (above != above_.data()) std::memcpy(above_.data(), above, above_.size());
}

}  // namespace vemo
