#pragma once
// Finding the first byte of a kind among many ordinary ones, many bytes at a time: the line
// ends of a block and the control codes of a text are all low bytes, and most bytes are not.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

/// The first byte in [from, to) for which `stops` holds, or `to`. `stops` must hold for no
/// byte at or above `bound`: only the bytes below it are looked at one by one.
template <unsigned bound, typename Stops>
const unsigned char* findStop(const unsigned char* from, const unsigned char* to, Stops stops) {
#if defined(__SSE2__)
  constexpr std::ptrdiff_t vectorBytes = 16;
  if (to - from >= vectorBytes) {
    const __m128i top = _mm_set1_epi8(static_cast<char>(bound - 1));
    while (true) {
      // The last piece ends at `to`, overlapping bytes already looked at.
      const unsigned char* at = to - from >= vectorBytes ? from : to - vectorBytes;
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      auto low =
          static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, top), bytes)));
      low &= ~0U << (from - at);
      for (; low != 0; low &= low - 1) {
        const unsigned char* candidate = at + std::countr_zero(low);
        if (stops(*candidate)) return candidate;
      }
      if (at + vectorBytes == to) return to;
      from = at + vectorBytes;
    }
  }
#endif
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
}  // namespace byte_scan
