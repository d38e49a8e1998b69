#pragma once
// Finding the first byte of a kind among many ordinary ones, eight bytes at a time: the line
// ends of a block and the control codes of a text are all low bytes, and most bytes are not.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace byte_scan {
inline constexpr std::uint64_t eachByte = 0x0101010101010101;
inline constexpr std::uint64_t highBits = 0x8080808080808080;

/// True when one of the eight bytes of `word` is below `bound` (1 to 128). Exact: a borrow
/// reaches a byte's high bit only where that byte or one below it is under the bound.
template <unsigned bound>
constexpr bool holdsByteBelow(std::uint64_t word) {
  static_assert(bound >= 1 && bound <= 128);
  return ((word - eachByte * bound) & ~word & highBits) != 0;
}

/// The first byte in [from, to) for which `stops` holds, or `to`. `stops` must hold for no
/// byte at or above `bound`: words of eight bytes none of which is below it are passed over.
template <unsigned bound, typename Stops>
const unsigned char* findStop(const unsigned char* from, const unsigned char* to, Stops stops) {
  constexpr std::ptrdiff_t wordBytes = sizeof(std::uint64_t);
  while (to - from >= wordBytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, from, wordBytes);
    if (!holdsByteBelow<bound>(word)) {
      from += wordBytes;
      continue;
    }
    for (const unsigned char* end = from + wordBytes; from != end; ++from) {
      if (stops(*from)) return from;
    }
  }
  for (; from != to; ++from) {
    if (stops(*from)) return from;
  }
  return to;
}
}  // namespace byte_scan
