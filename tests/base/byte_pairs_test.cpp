#include "base/byte_pairs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr unsigned char untouched = 0xA5;
constexpr unsigned char colour = 0x1E;

/// A run of `length` bytes: letters and high bytes (which a signed compare would take for
/// low ones), and, unless `lowAt` is `length`, one byte below 32 at `lowAt`, with the bytes
/// just below and at the bound (31, 32) among the letters.
std::vector<unsigned char> runOf(std::mt19937& random, std::size_t length, std::size_t lowAt) {
  std::vector<unsigned char> run(length);
  for (auto& b : run) {
    const unsigned pick = random() % 8;
    b = pick == 0   ? static_cast<unsigned char>(128 + random() % 128)
        : pick == 1 ? static_cast<unsigned char>(32)
                    : static_cast<unsigned char>('a' + random() % 26);
  }
  if (lowAt < length) run[lowAt] = static_cast<unsigned char>(random() % 32);
  return run;
}

/// The pairs at the end of a buffer of their own, so that a write past them is a finding
/// under ASan; every byte starts as `untouched`.
struct Pairs {
  explicit Pairs(std::size_t count) : bytes(2 * count, untouched) {}
  unsigned char* data() { return bytes.data(); }
  std::vector<unsigned char> bytes;
};

std::vector<unsigned char> spreadByHand(const std::vector<unsigned char>& run) {
  std::vector<unsigned char> pairs;
  for (const unsigned char b : run) pairs.insert(pairs.end(), {b, colour});
  return pairs;
}

using Spreader = void (*)(unsigned char*, const unsigned char*, std::size_t, unsigned char);
using CheckedSpreader = bool (*)(unsigned char*, const unsigned char*, std::size_t,
                                 unsigned char);

// Every length from none to a few vectors: the 8- and 16-byte SSE2 pieces, the overlapping
// last piece, and the plain way, each against the pairs made by hand.
TEST(BytePairs, EveryWaySpreadsAsByHand) {
  std::vector<std::pair<const char*, Spreader>> all{{"plain", &byte_pairs::spreadPlain},
                                                    {"dispatched", &byte_pairs::spread}};
#if defined(__SSE2__)
  all.emplace_back("sse2", &byte_pairs::spreadSse2);
#endif
  std::mt19937 random(20261225);
  for (std::size_t length = 0; length <= 100; ++length) {
    const auto run = runOf(random, length, random() % (length + 1));
    for (const auto& [name, spread] : all) {
      Pairs pairs(length);
      spread(pairs.data(), run.data(), length, colour);
      ASSERT_EQ(pairs.bytes, spreadByHand(run)) << name << ", length " << length;
    }
  }
}

// Every length up to a few AVX2 vectors with the low byte at every place, or none: true and
// the pairs as by hand with none; with one, false and no pair written at or after it (a
// screen rewrites from there its own way), the pairs written before it as by hand.
TEST(BytePairs, EveryWayStopsAtAByteBelowTheBound) {
  std::vector<std::pair<const char*, CheckedSpreader>> all{
      {"plain", &byte_pairs::spreadIfNoneBelowPlain<32>},
      {"dispatched", &byte_pairs::spreadIfNoneBelow<32>}};
#if defined(__SSE2__)
  all.emplace_back("sse2", &byte_pairs::spreadIfNoneBelowSse2<32>);
#endif
#if defined(BYTE_SCAN_AVX2)
  if (byte_scan::hasAvx2) all.emplace_back("avx2", &byte_pairs::spreadIfNoneBelowAvx2<32>);
#endif
  std::mt19937 random(20261226);
  for (std::size_t length = 1; length <= 100; ++length) {
    for (std::size_t lowAt = 0; lowAt <= length; ++lowAt) {
      const auto run = runOf(random, length, lowAt);
      const auto expected = spreadByHand(run);
      for (const auto& [name, spread] : all) {
        Pairs pairs(length);
        const bool spreadAll = spread(pairs.data(), run.data(), length, colour);
        ASSERT_EQ(spreadAll, lowAt == length) << name << ", length " << length << ", low at "
                                              << lowAt << " (" << int(run[lowAt % length])
                                              << ")";
        for (std::size_t i = 0; i < 2 * length; ++i) {
          if (spreadAll || pairs.bytes[i] != untouched) {
            ASSERT_EQ(pairs.bytes[i], expected[i]) << name << ", length " << length;
          }
          if (!spreadAll && i >= 2 * lowAt) {
            ASSERT_EQ(pairs.bytes[i], untouched) << name << ", length " << length;
          }
        }
      }
    }
  }
}

}  // namespace
