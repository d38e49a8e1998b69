#pragma once
// Finding the first byte of a kind among many ordinary ones, many bytes at a time: the line
// ends of a block and the control codes of a text are all low bytes, and most bytes are not.
// The widest way the processor has is chosen when the program runs: 32 bytes at a time with
// AVX2, 16 with SSE2, 8 in a plain word otherwise.

#include <bit>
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
}  // namespace byte_scan
