#pragma once
// Finding the first byte of a kind among many ordinary ones, many bytes at a time: the line
// ends of a block and the control codes of a text are all low bytes, and most bytes are not.
// Also how a run begins: where its first byte above a level stands.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/vector_ways.h"

namespace byte_scan {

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
/// hasAvx2 holds. Shorter ranges go the SSE2 or plain way.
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
