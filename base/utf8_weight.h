#pragma once
// The columns UTF-8 text may take at most, many bytes at a time: each byte that begins a
// character weighs what it may take (ASCII and two-byte leads one, three-byte leads two,
// four-byte leads three), continuation bytes nothing. That is the exact bound only for text
// whose characters are whole, so the scans also tell whether the text is so.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/vector_ways.h"

namespace byte_scan {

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

}  // namespace byte_scan
