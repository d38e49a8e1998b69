#pragma once
// The ways a scan over many bytes can go: 32 bytes at a time with AVX2, chosen when the program
// runs (`hasAvx2`), 16 with SSE2, 8 in a plain word otherwise; and the word tricks the plain
// ways share. Every scan has one function for each way it has and one that picks the widest the
// processor has, and its tests hold each way against byte by byte.

#include <cstdint>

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

#if defined(BYTE_SCAN_AVX2)
/// True when the processor runs AVX2, asked once when the program starts.
inline const bool hasAvx2 = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

}  // namespace byte_scan
