#pragma once
// How far a run of narrow characters (one column and one cluster each) or of wide ones (three
// bytes, two columns, one cluster each) reaches at the front of UTF-8 text, a vector at a time
// with AVX2, else one character at a time: the walk that measures a line passes such runs whole.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "base/vector_ways.h"

namespace byte_scan {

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

}  // namespace byte_scan
