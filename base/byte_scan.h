#pragma once
// Finding the first byte of a kind among many ordinary ones, many bytes at a time: the line
// ends of a block and the control codes of a text are all low bytes, and most bytes are not.
// The widest way the processor has is chosen when the program runs: 32 bytes at a time with
// AVX2, 16 with SSE2, 8 in a plain word otherwise. Also marking where chosen bytes stand, 64
// bytes to a mark word, the same three ways, weighing UTF-8 text for its columns, and
// finding how far a run of narrow or of wide characters reaches (AVX2 or one by one).

#include <bit>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BYTE_SCAN_AVX2 1
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace byte_scan {
inline constexpr std::uint64_t eachByte = 0x0101010101010101;
inline constexpr std::uint64_t highBits = 0x8080808080808080;

/// The high bit of each of the eight bytes of `word` that is below `bound` (1 to 128) is set,
/// and maybe of bytes behind the first such one; the lowest set bit marks the first exactly
/// (a borrow only runs from a byte below the bound to the ones above it in the word).
template <unsigned bound>
constexpr std::uint64_t bytesBelow(std::uint64_t word) {
  static_assert(bound >= 1 && bound <= 128);
  return (word - eachByte * bound) & ~word & highBits;
}

/// findStop a word of eight bytes at a time, with no vector instructions.
template <unsigned bound, typename Stops>
const unsigned char* findStopPlain(const unsigned char* from, const unsigned char* to,
                                   Stops stops) {
  constexpr std::ptrdiff_t wordBytes = sizeof(std::uint64_t);
  while (to - from >= wordBytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, from, wordBytes);
    const std::uint64_t low = bytesBelow<bound>(word);
    if (low == 0) {
      from += wordBytes;
      continue;
    }
    if constexpr (std::endian::native == std::endian::little) {
      from += std::countr_zero(low) / 8;  // the first byte below the bound
      if (stops(*from)) return from;
      ++from;
    } else {
      for (const unsigned char* end = from + wordBytes; from != end; ++from) {
        if (stops(*from)) return from;
      }
    }
  }
  for (; from != to; ++from) {
    if (stops(*from)) return from;
  }
  return to;
}

/// The candidates of one vector piece at `at` (bit i: byte i is below the bound), the ones
/// before `from` dropped, looked at one by one; the stop found, or null.
template <typename Stops>
const unsigned char* firstStopIn(const unsigned char* at, const unsigned char* from,
                                 std::uint32_t low, Stops stops) {
  low &= ~0U << (from - at);
  for (; low != 0; low &= low - 1) {
    const unsigned char* candidate = at + std::countr_zero(low);
    if (stops(*candidate)) return candidate;
  }
  return nullptr;
}

#if defined(__SSE2__)
/// findStop 16 bytes at a time; the last piece ends at `to`, overlapping bytes already
/// looked at. Shorter ranges go the plain way.
template <unsigned bound, typename Stops>
const unsigned char* findStopSse2(const unsigned char* from, const unsigned char* to, Stops stops) {
  constexpr std::ptrdiff_t vectorBytes = 16;
  if (to - from < vectorBytes) return findStopPlain<bound>(from, to, stops);
  const __m128i top = _mm_set1_epi8(static_cast<char>(bound - 1));
  while (true) {
    const unsigned char* at = to - from >= vectorBytes ? from : to - vectorBytes;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const auto low = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, top), bytes)));
    if (const unsigned char* stop = firstStopIn(at, from, low, stops)) return stop;
    if (at + vectorBytes == to) return to;
    from = at + vectorBytes;
  }
}
#endif

#if defined(BYTE_SCAN_AVX2)
/// findStop 32 bytes at a time; the last piece ends at `to` as with SSE2. Call it only where
/// hasAvx2() holds. Shorter ranges go the SSE2 or plain way.
template <unsigned bound, typename Stops>
__attribute__((target("avx2"))) const unsigned char* findStopAvx2(const unsigned char* from,
                                                                  const unsigned char* to,
                                                                  Stops stops) {
  constexpr std::ptrdiff_t vectorBytes = 32;
  if (to - from < vectorBytes) {
#if defined(__SSE2__)
    return findStopSse2<bound>(from, to, stops);
#else
    return findStopPlain<bound>(from, to, stops);
#endif
  }
  const __m256i top = _mm256_set1_epi8(static_cast<char>(bound - 1));
  while (true) {
    const unsigned char* at = to - from >= vectorBytes ? from : to - vectorBytes;
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const auto low = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(bytes, top), bytes)));
    if (const unsigned char* stop = firstStopIn(at, from, low, stops)) return stop;
    if (at + vectorBytes == to) return to;
    from = at + vectorBytes;
  }
}

/// True when the processor runs AVX2, asked once when the program starts.
inline const bool hasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

// Marks: the places of a few chosen byte values in 64 bytes at a time, one bit per byte (bit i
// for byte i), so that the next of them is a count of trailing zeros away.

/// Bytes marked per mark word.
inline constexpr std::size_t markBytes = 64;
/// Mark words a run of `size` bytes takes (a shorter last piece takes a whole one).
constexpr std::size_t markWordsFor(std::size_t size) {
  return (size + markBytes - 1) / markBytes;
}

/// The marks of `values` in the 64 bytes at `at`, in plain words of eight bytes.
template <unsigned char... values>
std::uint64_t markPlain(const unsigned char* at) {
  constexpr std::uint64_t lowBits = ~highBits;
  std::uint64_t marks = 0;
  for (std::size_t word = 0; word < markBytes / 8; ++word) {
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, at + word * 8, 8);
    std::uint64_t found = 0;  // the high bit of each byte equal to one of the values
    for (const unsigned char value : {values...}) {
      const std::uint64_t x = bytes ^ (eachByte * value);    // zero where equal
      found |= ~(((x & lowBits) + lowBits) | x) & highBits;  // exact: no borrow between bytes
    }
    std::uint64_t bits = 0;
    if constexpr (std::endian::native == std::endian::little) {
      // Gathers the eight high bits into the top byte, byte k to bit k, without carries.
      bits = ((found >> 7) * 0x0102040810204080) >> 56;
    } else {
      for (std::size_t k = 0; k < 8; ++k) bits |= ((found >> (63 - 8 * k)) & 1) << k;
    }
    marks |= bits << (word * 8);
  }
  return marks;
}

#if defined(__SSE2__)
/// markPlain 16 bytes at a time.
template <unsigned char... values>
std::uint64_t markSse2(const unsigned char* at) {
  std::uint64_t marks = 0;
  for (std::size_t piece = 0; piece < markBytes / 16; ++piece) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + piece * 16));
    __m128i found = _mm_setzero_si128();
    ((found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(static_cast<char>(values))))),
     ...);
    marks |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(found)))
             << (piece * 16);
  }
  return marks;
}
#endif

#if defined(BYTE_SCAN_AVX2)
/// markPlain 32 bytes at a time; only where hasAvx2 holds.
template <unsigned char... values>
__attribute__((target("avx2"))) std::uint64_t markAvx2(const unsigned char* at) {
  std::uint64_t marks = 0;
  for (std::size_t piece = 0; piece < markBytes / 32; ++piece) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + piece * 32));
    __m256i found = _mm256_setzero_si256();
    ((found = _mm256_or_si256(
          found, _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(static_cast<char>(values))))),
     ...);
    marks |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(found)))
             << (piece * 32);
  }
  return marks;
}
#endif

/// The marks of `values` in the `size` bytes at `from` by the one-piece way `mark`, into
/// markWordsFor(size) words at `marks`; a last piece shorter than 64 bytes is marked from a
/// copy padded with a byte that is none of the values, so that nothing past `size` is read.
template <std::uint64_t (*mark)(const unsigned char*), unsigned char... values>
[[gnu::always_inline]] inline void markAllBy(const unsigned char* from, std::size_t size,
                                             std::uint64_t* marks) {
  static_assert(((values != 0xFF) && ...), "0xFF pads the last piece");
  const std::size_t whole = size / markBytes;
  for (std::size_t i = 0; i < whole; ++i) marks[i] = mark(from + i * markBytes);
  const std::size_t left = size % markBytes;
  if (left == 0) return;
  unsigned char last[markBytes];
  std::memset(last, 0xFF, markBytes);
  std::memcpy(last, from + whole * markBytes, left);
  marks[whole] = mark(last);
}

/// markAll the plain way.
template <unsigned char... values>
void markAllPlain(const unsigned char* from, std::size_t size, std::uint64_t* marks) {
  markAllBy<&markPlain<values...>, values...>(from, size, marks);
}
#if defined(__SSE2__)
/// markAll 16 bytes at a time.
template <unsigned char... values>
void markAllSse2(const unsigned char* from, std::size_t size, std::uint64_t* marks) {
  markAllBy<&markSse2<values...>, values...>(from, size, marks);
}
#endif
#if defined(BYTE_SCAN_AVX2)
/// markAll 32 bytes at a time; only where hasAvx2 holds.
template <unsigned char... values>
__attribute__((target("avx2"))) void markAllAvx2(const unsigned char* from, std::size_t size,
                                                 std::uint64_t* marks) {
  markAllBy<&markAvx2<values...>, values...>(from, size, marks);
}
#endif

/// The marks of `values` in the `size` bytes at `from`, into markWordsFor(size) words at
/// `marks`: bit i of word w is set when byte 64 w + i is one of the values.
template <unsigned char... values>
void markAll(const unsigned char* from, std::size_t size, std::uint64_t* marks) {
#if defined(BYTE_SCAN_AVX2)
  if (hasAvx2) return markAllAvx2<values...>(from, size, marks);
#endif
#if defined(__SSE2__)
  return markAllSse2<values...>(from, size, marks);
#else
  return markAllPlain<values...>(from, size, marks);
#endif
}

/// The first byte in [from, to) for which `stops` holds, or `to`. `stops` must hold for no
/// byte at or above `bound`: only the bytes below it are looked at one by one.
template <unsigned bound, typename Stops>
const unsigned char* findStop(const unsigned char* from, const unsigned char* to, Stops stops) {
#if defined(BYTE_SCAN_AVX2)
  if (hasAvx2) return findStopAvx2<bound>(from, to, stops);
#endif
#if defined(__SSE2__)
  return findStopSse2<bound>(from, to, stops);
#else
  return findStopPlain<bound>(from, to, stops);
#endif
}
// A copy that looks at what it copies: a text kept elsewhere is checked for low bytes and for
// bytes beyond ASCII on the way, at no more cost than the copy.

/// What a copy met.
struct CopyNotes {
  bool below;  ///< a byte below the copy's bound
  bool high;   ///< a byte above 127, when the copy was asked to look (`noteHigh`)
};

/// Copies the `size` bytes at `from` to `to` (apart) eight bytes at a time, noting what it met
/// (below `bound`; above 127 only with `noteHigh`, which a text of one byte per column never
/// needs to know). Without `copy` it only notes, and `to` is not used.
template <unsigned bound, bool noteHigh, bool copy = true>
CopyNotes copyNotingPlain(unsigned char* to, const unsigned char* from, std::size_t size) {
  constexpr std::size_t wordBytes = sizeof(std::uint64_t);
  constexpr std::uint64_t highBits = 0x8080808080808080;
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  std::size_t i = 0;
  for (; i + wordBytes <= size; i += wordBytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, from + i, wordBytes);
    if constexpr (copy) std::memcpy(to + i, &word, wordBytes);
    low |= bytesBelow<bound>(word);
    if constexpr (noteHigh) high |= word;
  }
  CopyNotes notes{low != 0, (high & highBits) != 0};
  for (; i < size; ++i) {
    if constexpr (copy) to[i] = from[i];
    notes.below = notes.below || from[i] < bound;
    if constexpr (noteHigh) notes.high = notes.high || from[i] >= 0x80;
  }
  return notes;
}

#if defined(__SSE2__)
/// copyNotingPlain 16 bytes at a time, the last piece overlapping the one before it.
template <unsigned bound, bool noteHigh, bool copy = true>
CopyNotes copyNotingSse2(unsigned char* to, const unsigned char* from, std::size_t size) {
  constexpr std::size_t vectorBytes = 16;
  if (size < vectorBytes) return copyNotingPlain<bound, noteHigh, copy>(to, from, size);
  const __m128i top = _mm_set1_epi8(static_cast<char>(bound - 1));
  __m128i low = _mm_setzero_si128();
  __m128i high = _mm_setzero_si128();
  for (std::size_t i = 0;; i += vectorBytes) {
    if (i > size - vectorBytes) i = size - vectorBytes;
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    if constexpr (copy) _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), bytes);
    low = _mm_or_si128(low, _mm_cmpeq_epi8(_mm_min_epu8(bytes, top), bytes));
    if constexpr (noteHigh) high = _mm_or_si128(high, bytes);
    if (i + vectorBytes == size) return {_mm_movemask_epi8(low) != 0, _mm_movemask_epi8(high) != 0};
  }
}
#endif

#if defined(BYTE_SCAN_AVX2)
/// copyNotingPlain 32 bytes at a time as with SSE2; only where hasAvx2 holds. Shorter runs go
/// the SSE2 or plain way.
template <unsigned bound, bool noteHigh, bool copy = true>
__attribute__((target("avx2"))) CopyNotes copyNotingAvx2(unsigned char* to,
                                                         const unsigned char* from,
                                                         std::size_t size) {
  constexpr std::size_t vectorBytes = 32;
  if (size < vectorBytes) {
#if defined(__SSE2__)
    return copyNotingSse2<bound, noteHigh, copy>(to, from, size);
#else
    return copyNotingPlain<bound, noteHigh, copy>(to, from, size);
#endif
  }
  const __m256i top = _mm256_set1_epi8(static_cast<char>(bound - 1));
  __m256i low = _mm256_setzero_si256();
  __m256i high = _mm256_setzero_si256();
  for (std::size_t i = 0;; i += vectorBytes) {
    if (i > size - vectorBytes) i = size - vectorBytes;
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
    if constexpr (copy) _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), bytes);
    low = _mm256_or_si256(low, _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, top), bytes));
    if constexpr (noteHigh) high = _mm256_or_si256(high, bytes);
    if (i + vectorBytes == size) {
      return {_mm256_movemask_epi8(low) != 0, _mm256_movemask_epi8(high) != 0};
    }
  }
}
#endif

/// Copies the `size` bytes at `from` to `to` (apart), noting what it met (below `bound`, and
/// above 127 with `noteHigh`); without `copy` only notes.
template <unsigned bound, bool noteHigh, bool copy = true>
CopyNotes copyNoting(unsigned char* to, const unsigned char* from, std::size_t size) {
#if defined(BYTE_SCAN_AVX2)
  if (hasAvx2) return copyNotingAvx2<bound, noteHigh, copy>(to, from, size);
#endif
#if defined(__SSE2__)
  return copyNotingSse2<bound, noteHigh, copy>(to, from, size);
#else
  return copyNotingPlain<bound, noteHigh, copy>(to, from, size);
#endif
}

/// What copyNoting would note of the `size` bytes at `from`, with no copy made: for a text
/// that is kept where it lies.
template <unsigned bound, bool noteHigh>
CopyNotes noting(const unsigned char* from, std::size_t size) {
  return copyNoting<bound, noteHigh, false>(nullptr, from, size);
}

// The columns UTF-8 text may take at most, many bytes at a time: each byte that begins a
// character weighs what it may take (ASCII and two-byte leads one, three-byte leads two,
// four-byte leads three), continuation bytes nothing. That is the exact bound only for text
// whose characters are whole, so the scans also tell whether the text is so.

/// The weight of a run of UTF-8 bytes and whether it is well formed in the simple sense the
/// weight needs: every continuation byte follows a lead that takes it, every lead but the last
/// one of the run gets all the continuation bytes it takes, and no byte is one that begins
/// nothing (0xC0, 0xC1, 0xF5 up) or a lead whose first continuation byte has a narrower range
/// (0xE0, 0xED, 0xF0, 0xF4). `columns` means something only where `whole` holds.
struct Utf8Weight {
  std::size_t columns;
  bool whole;
};

/// utf8Weight byte by byte.
inline Utf8Weight utf8WeightPlain(const unsigned char* from, std::size_t size) {
  std::size_t columns = 0;
  unsigned owed = 0;  // the continuation bytes the last lead still takes
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char b = from[i];
    if ((b & 0xC0) == 0x80) {
      if (owed == 0) return {columns, false};
      --owed;
      continue;
    }
    if (owed != 0) return {columns, false};
    if (b < 0x80) {
      ++columns;
      continue;
    }
    if (b < 0xC2 || b > 0xF3 || b == 0xE0 || b == 0xED || b == 0xF0) return {columns, false};
    owed = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;  // a lead weighs as many columns as it takes bytes
    columns += owed;
  }
  return {columns, true};
}

/// The check of one vector piece of `bits` bytes for utf8Weight, from the bit masks of its
/// bytes (bit i for byte i; `valid` the bits of the bytes in the run): `owed` carries the
/// continuation bytes the leads of the pieces before expect into this one, and then on.
template <unsigned bits>
bool wholeUtf8Piece(std::uint32_t fromC2, std::uint32_t ascii, std::uint32_t fromE0,
                    std::uint32_t fromF0, std::uint32_t continuation, std::uint32_t bad,
                    std::uint32_t valid, std::uint64_t& owed) {
  constexpr std::uint64_t all = (std::uint64_t{1} << bits) - 1;
  const std::uint64_t leads = fromC2 & ~ascii;
  const std::uint64_t expected = owed | leads << 1 | std::uint64_t{fromE0} << 2 |
                                 std::uint64_t{fromF0} << 3;
  owed = expected >> bits;
  return bad == 0 && (fromC2 | continuation) == all && (expected & valid) == continuation;
}

/// The piece of `bytes` bytes at `at`, where `left` bytes of the run are left: the run itself,
/// or when fewer are left a copy in `last` padded with zeros (ASCII, which never fails the
/// check); `valid` gets the bits of the bytes that are the run's.
template <std::size_t bytes>
const unsigned char* utf8Piece(const unsigned char* at, std::size_t left,
                               unsigned char (&last)[bytes], std::uint32_t& valid) {
  if (left >= bytes) {
    valid = static_cast<std::uint32_t>((std::uint64_t{1} << bytes) - 1);
    return at;
  }
  std::memset(last, 0, bytes);
  std::memcpy(last, at, left);
  valid = (std::uint32_t{1} << left) - 1;
  return last;
}

#if defined(__SSE2__)
/// utf8Weight 16 bytes at a time; the last piece shorter than 16 from a copy padded with
/// zeros, whose weight is taken off again.
inline Utf8Weight utf8WeightSse2(const unsigned char* from, std::size_t size) {
  constexpr std::size_t vectorBytes = 16;
  const __m128i zero = _mm_setzero_si128();
  __m128i sums = zero;
  std::uint64_t owed = 0;
  unsigned char last[vectorBytes];
  for (std::size_t i = 0; i < size; i += vectorBytes) {
    std::uint32_t valid = 0;
    const unsigned char* at = utf8Piece(from + i, size - i, last, valid);
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const auto above = [&](unsigned char level) {  // signed: high bytes are below ASCII
      return _mm_cmpgt_epi8(b, _mm_set1_epi8(static_cast<char>(level)));
    };
    const auto same = [&](unsigned char value) {
      return _mm_cmpeq_epi8(b, _mm_set1_epi8(static_cast<char>(value)));
    };
    const __m128i ascii = _mm_cmpgt_epi8(b, _mm_set1_epi8(-1));
    const __m128i fromC2 = above(0xC1);  // and ASCII
    const __m128i fromE0 = _mm_andnot_si128(ascii, above(0xDF));
    const __m128i fromF0 = _mm_andnot_si128(ascii, above(0xEF));
    const __m128i continuation = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(0xC0)), b);
    const __m128i bad = _mm_or_si128(_mm_or_si128(_mm_andnot_si128(ascii, above(0xF3)), same(0xE0)),
                                     _mm_or_si128(same(0xED), same(0xF0)));
    const auto mask = [](__m128i m) { return static_cast<std::uint32_t>(_mm_movemask_epi8(m)); };
    if (!wholeUtf8Piece<vectorBytes>(mask(fromC2), mask(ascii), mask(fromE0), mask(fromF0),
                                     mask(continuation), mask(bad), valid, owed)) {
      return {0, false};
    }
    const __m128i weights = _mm_sub_epi8(_mm_sub_epi8(_mm_sub_epi8(zero, fromC2), fromE0), fromF0);
    sums = _mm_add_epi64(sums, _mm_sad_epu8(weights, zero));
  }
  const auto total = static_cast<std::size_t>(_mm_cvtsi128_si64(sums)) +
                     static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  const std::size_t padding = (vectorBytes - size % vectorBytes) % vectorBytes;
  return {total - padding, true};
}
#endif

#if defined(BYTE_SCAN_AVX2)
/// 32 bytes of 0, then 32 of 0xFF: the 32 read from 32 - n on keep all but the first n bytes.
inline constexpr std::array<unsigned char, 64> dropFirst = [] {
  std::array<unsigned char, 64> bytes{};
  for (std::size_t i = 32; i < bytes.size(); ++i) bytes[i] = 0xFF;
  return bytes;
}();

/// utf8Weight 32 bytes at a time as with SSE2; only where hasAvx2 holds. Shorter runs go the
/// SSE2 or plain way.
__attribute__((target("avx2"))) inline Utf8Weight utf8WeightAvx2(const unsigned char* from,
                                                                 std::size_t size) {
  constexpr std::size_t vectorBytes = 32;
  if (size < vectorBytes) {
#if defined(__SSE2__)
    return utf8WeightSse2(from, size);
#else
    return utf8WeightPlain(from, size);
#endif
  }
  const __m256i zero = _mm256_setzero_si256();
  __m256i sums = zero;
  std::uint64_t owed = 0;
  for (std::size_t i = 0; i < size; i += vectorBytes) {
    // A last piece shorter than 32 is read as the 32 bytes that end the run: its first `seen`
    // were weighed with the piece before, and count as ASCII here, of no weight. (A copy into
    // a padded buffer would cost a call and a load that waits for the copy's stores.)
    const std::size_t seen = size - i >= vectorBytes ? 0 : vectorBytes - (size - i);
    const unsigned char* at = from + i - seen;
    const auto fresh = static_cast<std::uint32_t>(~std::uint64_t{0} << seen);
    owed <<= seen;
    const __m256i keep =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dropFirst.data() + 32 - seen));
    const __m256i b = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), keep);
    // Signed compares: the high bytes are below ASCII.
    const __m256i ascii = _mm256_cmpgt_epi8(b, _mm256_set1_epi8(-1));
    const __m256i fromC2 = _mm256_cmpgt_epi8(b, _mm256_set1_epi8(static_cast<char>(0xC1)));
    const __m256i fromE0 =
        _mm256_andnot_si256(ascii, _mm256_cmpgt_epi8(b, _mm256_set1_epi8(static_cast<char>(0xDF))));
    const __m256i fromF0 =
        _mm256_andnot_si256(ascii, _mm256_cmpgt_epi8(b, _mm256_set1_epi8(static_cast<char>(0xEF))));
    const __m256i continuation = _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0xC0)), b);
    const __m256i bad = _mm256_or_si256(
        _mm256_or_si256(
            _mm256_andnot_si256(ascii,
                                _mm256_cmpgt_epi8(b, _mm256_set1_epi8(static_cast<char>(0xF3)))),
            _mm256_cmpeq_epi8(b, _mm256_set1_epi8(static_cast<char>(0xE0)))),
        _mm256_or_si256(_mm256_cmpeq_epi8(b, _mm256_set1_epi8(static_cast<char>(0xED))),
                        _mm256_cmpeq_epi8(b, _mm256_set1_epi8(static_cast<char>(0xF0)))));
    if (!wholeUtf8Piece<vectorBytes>(static_cast<std::uint32_t>(_mm256_movemask_epi8(fromC2)),
                                     static_cast<std::uint32_t>(_mm256_movemask_epi8(ascii)),
                                     static_cast<std::uint32_t>(_mm256_movemask_epi8(fromE0)),
                                     static_cast<std::uint32_t>(_mm256_movemask_epi8(fromF0)),
                                     static_cast<std::uint32_t>(_mm256_movemask_epi8(continuation)),
                                     static_cast<std::uint32_t>(_mm256_movemask_epi8(bad)), fresh,
                                     owed)) {
      return {0, false};
    }
    const __m256i weights = _mm256_and_si256(
        _mm256_sub_epi8(_mm256_sub_epi8(_mm256_sub_epi8(zero, fromC2), fromE0), fromF0), keep);
    sums = _mm256_add_epi64(sums, _mm256_sad_epu8(weights, zero));
  }
  const __m128i halves =
      _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  const auto total = static_cast<std::size_t>(_mm_cvtsi128_si64(halves)) +
                     static_cast<std::size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(halves, halves)));
  return {total, true};
}
#endif

/// The Utf8Weight of the `size` bytes at `from`.
inline Utf8Weight utf8Weight(const unsigned char* from, std::size_t size) {
#if defined(BYTE_SCAN_AVX2)
  if (hasAvx2) return utf8WeightAvx2(from, size);
#endif
#if defined(__SSE2__)
  return utf8WeightSse2(from, size);
#else
  return utf8WeightPlain(from, size);
#endif
}

// Runs of narrow characters: ASCII from the space up, and two-byte characters whose lead
// byte is one of a set the caller names (bit n for the lead 0xC0 + n), there all of them one
// column wide and clusters of their own. Most of a Latin, Greek or Cyrillic line is such a run,
// and a walk that measures a line passes it a vector at a time.

/// The narrow characters at the front of a run of bytes.
struct NarrowRun {
  std::size_t bytes;       ///< the bytes they take
  std::size_t characters;  ///< how many there are, one column each
  friend constexpr bool operator==(NarrowRun, NarrowRun) = default;
};

/// The NarrowRun of at most `most` characters at the front of the `size` bytes at `from`
/// (which begin a character), the narrow leads `leads`; character by character.
inline NarrowRun narrowRunPlain(const unsigned char* from, std::size_t size, std::uint32_t leads,
                                std::size_t most) {
  NarrowRun run{0, 0};
  while (run.characters < most && run.bytes < size) {
    const unsigned char b = from[run.bytes];
    std::size_t length = 1;
    if (b >= 0x80) {
      const bool narrowLead = b >= 0xC0 && b <= 0xDF && ((leads >> (b - 0xC0)) & 1) != 0;
      if (!narrowLead || run.bytes + 1 == size || (from[run.bytes + 1] & 0xC0) != 0x80) break;
      length = 2;
    } else if (b < 0x20) {
      break;
    }
    run.bytes += length;
    ++run.characters;
  }
  return run;
}

#if defined(BYTE_SCAN_AVX2)
/// narrowRunPlain 32 bytes at a time; only where hasAvx2 holds. A run shorter than 32 goes the
/// plain way; the last piece of a longer one is read as the 32 bytes that end it.
__attribute__((target("avx2"))) inline NarrowRun narrowRunAvx2(const unsigned char* from,
                                                               std::size_t size,
                                                               std::uint32_t leads,
                                                               std::size_t most) {
  constexpr std::size_t vectorBytes = 32;
  if (size < vectorBytes) return narrowRunPlain(from, size, leads, most);
  // The leads as two tables of 16 bytes, 0xFF where the lead of that low nibble is narrow:
  // byte k of the C table is bit k of `leads`, of the D table bit 16 + k.
  const __m256i bits = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201));
  const __m256i spread = _mm256_set1_epi32(static_cast<int>(leads));
  const __m256i pickC = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0,
                                         0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1);
  const __m256i pickD = _mm256_add_epi8(pickC, _mm256_set1_epi8(2));
  const __m256i tableC =
      _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(spread, pickC), bits), bits);
  const __m256i tableD =
      _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(spread, pickD), bits), bits);
  const __m256i highNibble = _mm256_set1_epi8(static_cast<char>(0xF0));
  const __m256i lowNibble = _mm256_set1_epi8(0x0F);
  NarrowRun run{0, 0};
  std::size_t i = 0;
  while (i < size && run.characters < most) {
    const std::size_t left = size - i;
    const std::size_t back = left >= vectorBytes ? 0 : vectorBytes - left;  // bytes seen before
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i - back));
    // Signed compares: the high bytes are below ASCII.
    const __m256i ascii = _mm256_cmpgt_epi8(b, _mm256_set1_epi8(0x1F));
    const __m256i continuation = _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0xC0)), b);
    const __m256i nibble = _mm256_and_si256(b, highNibble);
    const __m256i low = _mm256_and_si256(b, lowNibble);
    const __m256i lead = _mm256_or_si256(
        _mm256_and_si256(_mm256_cmpeq_epi8(nibble, _mm256_set1_epi8(static_cast<char>(0xC0))),
                         _mm256_shuffle_epi8(tableC, low)),
        _mm256_and_si256(_mm256_cmpeq_epi8(nibble, _mm256_set1_epi8(static_cast<char>(0xD0))),
                         _mm256_shuffle_epi8(tableD, low)));
    const std::uint64_t a =
        std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(ascii))} >> back;
    const std::uint64_t l =
        std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(lead))} >> back;
    std::uint64_t c =
        std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(continuation))} >> back;
    const std::size_t span = left >= vectorBytes ? vectorBytes : left;
    // A lead in the last byte takes its continuation byte from beyond the piece.
    if (left > vectorBytes && (from[i + vectorBytes] & 0xC0) == 0x80) c |= std::uint64_t{1} << 32;
    const std::uint64_t valid = (std::uint64_t{1} << span) - 1;
    // No byte of another kind, no continuation byte without its lead, no lead without one.
    const std::uint64_t bad = (~(a | c | l) | (c & ~(l << 1)) | (l & ~(c >> 1))) & valid;
    const auto stop = static_cast<std::size_t>(bad != 0 ? std::countr_zero(bad) : span);
    std::uint64_t starts = (a | l) & ((std::uint64_t{1} << stop) - 1);
    const auto found = static_cast<std::size_t>(std::popcount(starts));
    std::size_t end = stop;  // where the piece's last whole character ends
    if (run.characters + found > most) {
      std::uint64_t beyond = starts;
      for (std::size_t k = most - run.characters; k > 0; --k) beyond &= beyond - 1;
      end = static_cast<std::size_t>(std::countr_zero(beyond));  // the first one left out
      starts &= (std::uint64_t{1} << end) - 1;
    } else if (stop == vectorBytes && (l >> (vectorBytes - 1)) != 0) {
      ++end;  // its continuation byte beyond the piece
    }
    if (starts == 0) return run;
    run.characters += static_cast<std::size_t>(std::popcount(starts));
    run.bytes = i + end;
    if (end < span) return run;
    i += end;
  }
  return run;
}
#endif

/// The NarrowRun of at most `most` characters at the front of the `size` bytes at `from`
/// (which begin a character), the narrow leads `leads`.
inline NarrowRun narrowRun(const unsigned char* from, std::size_t size, std::uint32_t leads,
                           std::size_t most) {
#if defined(BYTE_SCAN_AVX2)
  if (hasAvx2) return narrowRunAvx2(from, size, leads, most);
#endif
  return narrowRunPlain(from, size, leads, most);
}

// Runs of wide characters: three-byte characters whose lead byte a table of the caller names
// as wide (entry n for the lead 0xE0 + n: 0 for none, else the one second byte under it that
// begins other characters, or a byte that is no continuation where there is none), there all
// two columns wide and clusters of their own. Most of a Chinese line is such runs, between
// its punctuation, and a walk that measures a line passes each a vector at a time.

/// The table of wide leads: 16 entries as above.
using WideLeads = std::array<std::uint8_t, 16>;

/// Whether `lead` is one of the wide leads of `leads` (a character under it may still not be).
inline bool isWideLead(unsigned char lead, const WideLeads& leads) {
  return (lead & 0xF0) == 0xE0 && leads[lead & 0x0F] != 0;
}

/// Whether the three bytes at `at` are a wide character of `leads`.
inline bool isWideCharacter(const unsigned char* at, const WideLeads& leads) {
  if (!isWideLead(at[0], leads)) return false;
  const std::uint8_t excepted = leads[at[0] & 0x0F];
  return (at[1] & 0xC0) == 0x80 && (at[2] & 0xC0) == 0x80 && at[1] != excepted;
}

/// How many wide characters of `leads`, at most `most`, the `size` bytes at `from` begin with
/// (three bytes each); character by character.
inline std::size_t wideRunPlain(const unsigned char* from, std::size_t size, const WideLeads& leads,
                                std::size_t most) {
  std::size_t count = 0;
  while (count < most && size - 3 * count >= 3 && isWideCharacter(from + 3 * count, leads)) {
    ++count;
  }
  return count;
}

#if defined(BYTE_SCAN_AVX2)
/// wideRunPlain ten characters (30 bytes) at a time; only where hasAvx2 holds. Each piece is
/// read twice, from its start and from its second byte, so that every lead meets its second
/// byte in the same place; the last piece, when fewer than 33 bytes or ten characters are
/// left, goes the plain way.
__attribute__((target("avx2"))) inline std::size_t wideRunAvx2(const unsigned char* from,
                                                               std::size_t size,
                                                               const WideLeads& leads,
                                                               std::size_t most) {
  constexpr std::size_t pieceCharacters = 10;
  constexpr std::size_t readBytes = 33;
  constexpr std::uint32_t leadBits = 0x09249249;  // bytes 0, 3, ..., 27
  constexpr std::uint32_t continuationBits = (leadBits << 1) | (leadBits << 2);
  const __m256i table =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(leads.data())));
  const __m256i highNibble = _mm256_set1_epi8(static_cast<char>(0xF0));
  const __m256i lowNibble = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();
  std::size_t count = 0;
  while (most - count >= pieceCharacters && size - 3 * count >= readBytes) {
    const unsigned char* piece = from + 3 * count;
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(piece));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(piece + 1));
    const __m256i excepted = _mm256_shuffle_epi8(table, _mm256_and_si256(b, lowNibble));
    const __m256i threeByteLead = _mm256_cmpeq_epi8(_mm256_and_si256(b, highNibble),
                                                    _mm256_set1_epi8(static_cast<char>(0xE0)));
    const __m256i notWide =
        _mm256_or_si256(_mm256_cmpeq_epi8(excepted, zero), _mm256_cmpeq_epi8(second, excepted));
    const auto wideLead = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_andnot_si256(notWide, threeByteLead)));
    // Signed: the continuation bytes 0x80 to 0xBF are the only ones below 0xC0.
    const auto continuation = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0xC0)), b)));
    const std::uint32_t bad = (~wideLead & leadBits) | (~continuation & continuationBits);
    if (bad != 0) return count + static_cast<std::size_t>(std::countr_zero(bad)) / 3;
    count += pieceCharacters;
  }
  return count + wideRunPlain(from + 3 * count, size - 3 * count, leads, most - count);
}
#endif

/// How many wide characters of `leads`, at most `most`, the `size` bytes at `from` begin with.
inline std::size_t wideRun(const unsigned char* from, std::size_t size, const WideLeads& leads,
                           std::size_t most) {
#if defined(BYTE_SCAN_AVX2)
  if (hasAvx2) return wideRunAvx2(from, size, leads, most);
#endif
  return wideRunPlain(from, size, leads, most);
}

/// How a run of bytes begins: where its first byte above a level stands (the run's size when
/// none is), and how many of the bytes before that one are below the level.
struct Lead {
  std::size_t firstAbove;
  std::size_t belowBefore;
  friend constexpr bool operator==(Lead, Lead) = default;
};

/// The Lead of the `size` bytes at `from` for `level`, byte by byte from `start`, with
/// `below` bytes below the level counted before it.
template <unsigned char level>
Lead leadPlain(const unsigned char* from, std::size_t size, std::size_t start = 0,
               std::size_t below = 0) {
  for (std::size_t i = start; i < size; ++i) {
    if (from[i] > level) return Lead{i, below};
    if (from[i] < level) ++below;
  }
  return Lead{size, below};
}

#if defined(__SSE2__)
/// leadPlain 16 bytes at a time; the last piece shorter than 16 byte by byte.
template <unsigned char level>
Lead leadSse2(const unsigned char* from, std::size_t size) {
  static_assert(level > 0 && level < 255);
  const __m128i aboveFloor = _mm_set1_epi8(static_cast<char>(level + 1));
  const __m128i belowTop = _mm_set1_epi8(static_cast<char>(level - 1));
  std::size_t below = 0;
  std::size_t i = 0;
  for (; i + 16 <= size; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    const auto above = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(bytes, aboveFloor), bytes)));
    const auto low = static_cast<std::uint32_t>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, belowTop), bytes)));
    if (above != 0) {
      const int first = std::countr_zero(above);
      // Without a population count instruction in the build a count is a call: most lines
      // have no control byte to count.
      const std::uint32_t lowBefore = low & ((std::uint32_t{1} << first) - 1);
      if (lowBefore != 0) below += static_cast<std::size_t>(std::popcount(lowBefore));
      return Lead{i + static_cast<std::size_t>(first), below};
    }
    if (low != 0) below += static_cast<std::size_t>(std::popcount(low));
  }
  return leadPlain<level>(from, size, i, below);
}
#endif

/// The Lead of the `size` bytes at `from` for `level` (1 to 254).
template <unsigned char level>
Lead lead(const unsigned char* from, std::size_t size) {
#if defined(__SSE2__)
  return leadSse2<level>(from, size);
#else
  return leadPlain<level>(from, size);
#endif
}
}  // namespace byte_scan
