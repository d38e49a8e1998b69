#pragma once
// Marks: the places of a few chosen byte values in 64 bytes at a time, one bit per byte (bit i
// for byte i), so that the next of them is a count of trailing zeros away.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/vector_ways.h"

namespace byte_scan {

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

}  // namespace byte_scan
