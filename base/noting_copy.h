#pragma once
// A copy that looks at what it copies: a text kept elsewhere is checked for low bytes and for
// bytes beyond ASCII on the way, at no more cost than the copy.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/vector_ways.h"

namespace byte_scan {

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

}  // namespace byte_scan
