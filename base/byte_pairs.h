#pragma once
// Bytes spread into pairs whose second byte is one value for all (a character code and its
// colour, as the screen's cells hold them), many bytes at a time: 32 with AVX2 (chosen when the
// program runs, as for every scan), 16 or 8 with SSE2, one at a time otherwise. One way
// spreads every byte; the other first looks whether a byte is below a bound and spreads none
// of a piece that has one, so that a text of ordinary bytes costs one pass.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "base/vector_ways.h"

namespace byte_pairs {

/// Writes byte i of the `count` bytes at `from` to to[2 i] and `second` to to[2 i + 1].
inline void spreadPlain(unsigned char* to, const unsigned char* from, std::size_t count,
                        unsigned char second) {
  for (std::size_t i = 0; i < count; ++i) {
    to[2 * i] = from[i];
    to[2 * i + 1] = second;
  }
}

/// spreadPlain when no byte is below `bound`; false, with nothing written, when one is.
template <unsigned bound>
bool spreadIfNoneBelowPlain(unsigned char* to, const unsigned char* from, std::size_t count,
                            unsigned char second) {
  if (std::any_of(from, from + count, [](unsigned char b) { return b < bound; })) return false;
  spreadPlain(to, from, count, second);
  return true;
}

#if defined(__SSE2__)
/// spreadPlain `width` (8 or 16) bytes at a time, for `count` of `width` or more: the bytes
/// interleaved with `seconds` in one instruction; the last piece overlaps the one before it
/// when `count` is no multiple of `width`.
template <std::size_t width>
void spreadBy(unsigned char* to, const unsigned char* from, std::size_t count, __m128i seconds) {
  static_assert(width == 8 || width == 16);
  for (std::size_t i = 0;; i += width) {
    i = std::min(i, count - width);
    const auto* in = reinterpret_cast<const __m128i*>(from + i);
    auto* out = reinterpret_cast<__m128i*>(to + 2 * i);
    if constexpr (width == 16) {
      const __m128i bytes = _mm_loadu_si128(in);
      _mm_storeu_si128(out, _mm_unpacklo_epi8(bytes, seconds));
      _mm_storeu_si128(out + 1, _mm_unpackhi_epi8(bytes, seconds));
    } else {
      _mm_storeu_si128(out, _mm_unpacklo_epi8(_mm_loadl_epi64(in), seconds));
    }
    if (i + width == count) return;
  }
}

/// spreadPlain 16 bytes at a time, or 8 for fewer than 16; fewer than 8 one at a time.
inline void spreadSse2(unsigned char* to, const unsigned char* from, std::size_t count,
                       unsigned char second) {
  const __m128i seconds = _mm_set1_epi8(static_cast<char>(second));
  if (count >= 16) return spreadBy<16>(to, from, count, seconds);
  if (count >= 8) return spreadBy<8>(to, from, count, seconds);
  spreadPlain(to, from, count, second);
}

/// spreadIfNoneBelowPlain 16 bytes at a time, the last piece overlapping the one before it;
/// fewer than 16 the plain way. False at the first piece with a byte below `bound`: the
/// pieces before it are written (as spreadPlain writes them), that one and those after not.
template <unsigned bound>
bool spreadIfNoneBelowSse2(unsigned char* to, const unsigned char* from, std::size_t count,
                           unsigned char second) {
  static_assert(bound >= 1 && bound <= 255);
  constexpr std::size_t width = 16;
  if (count < width) return spreadIfNoneBelowPlain<bound>(to, from, count, second);
  const __m128i seconds = _mm_set1_epi8(static_cast<char>(second));
  const __m128i top = _mm_set1_epi8(static_cast<char>(bound - 1));
  for (std::size_t i = 0;; i += width) {
    i = std::min(i, count - width);
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(bytes, top), bytes);
    if (_mm_movemask_epi8(low) != 0) return false;
    auto* out = reinterpret_cast<__m128i*>(to + 2 * i);
    _mm_storeu_si128(out, _mm_unpacklo_epi8(bytes, seconds));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi8(bytes, seconds));
    if (i + width == count) return true;
  }
}
#endif

#if defined(BYTE_SCAN_AVX2)
/// spreadIfNoneBelowSse2 32 bytes at a time; only where byte_scan::hasAvx2 holds. Fewer than
/// 32 the SSE2 or plain way.
template <unsigned bound>
__attribute__((target("avx2"))) bool spreadIfNoneBelowAvx2(unsigned char* to,
                                                           const unsigned char* from,
                                                           std::size_t count,
                                                           unsigned char second) {
  static_assert(bound >= 1 && bound <= 255);
  constexpr std::size_t width = 32;
  if (count < width) {
#if defined(__SSE2__)
    return spreadIfNoneBelowSse2<bound>(to, from, count, second);
#else
    return spreadIfNoneBelowPlain<bound>(to, from, count, second);
#endif
  }
  const __m256i seconds = _mm256_set1_epi8(static_cast<char>(second));
  const __m256i top = _mm256_set1_epi8(static_cast<char>(bound - 1));
  for (std::size_t i = 0;; i += width) {
    i = std::min(i, count - width);
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
    const __m256i low = _mm256_cmpeq_epi8(_mm256_min_epu8(bytes, top), bytes);
    if (_mm256_movemask_epi8(low) != 0) return false;
    // The byte interleaving works within each 16-byte lane: quarters 0 and 1 go to the low
    // halves of the lanes, 2 and 3 to the high halves, so that the pairs come out in order.
    const __m256i quarters = _mm256_permute4x64_epi64(bytes, 0xD8);  // 0, 2, 1, 3
    auto* out = reinterpret_cast<__m256i*>(to + 2 * i);
    _mm256_storeu_si256(out, _mm256_unpacklo_epi8(quarters, seconds));
    _mm256_storeu_si256(out + 1, _mm256_unpackhi_epi8(quarters, seconds));
    if (i + width == count) return true;
  }
}
#endif

/// Writes byte i of the `count` bytes at `from` to to[2 i] and `second` to to[2 i + 1].
[[gnu::always_inline]] inline void spread(unsigned char* to, const unsigned char* from, std::size_t count,
                   unsigned char second) {
#if defined(__SSE2__)
  spreadSse2(to, from, count, second);
#else
  spreadPlain(to, from, count, second);
#endif
}

/// spread when no byte of the `count` bytes at `from` is below `bound`. False when one is:
/// then the pairs written, if any, are the leading ones, each as spread writes it.
template <unsigned bound>
[[gnu::always_inline]] inline bool spreadIfNoneBelow(unsigned char* to, const unsigned char* from, std::size_t count,
                       unsigned char second) {
#if defined(BYTE_SCAN_AVX2)
  if (byte_scan::hasAvx2) return spreadIfNoneBelowAvx2<bound>(to, from, count, second);
#endif
#if defined(__SSE2__)
  return spreadIfNoneBelowSse2<bound>(to, from, count, second);
#else
  return spreadIfNoneBelowPlain<bound>(to, from, count, second);
#endif
}
}  // namespace byte_pairs
