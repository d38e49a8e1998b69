#include "base/byte_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Finder = const unsigned char* (*)(const unsigned char*, const unsigned char*,
                                        bool (*)(unsigned char));

bool isLineEndOrZero(unsigned char b) {
  return b == 13 || b == 10 || b == 0 || b == 26;
}
bool hasScreenEffect(unsigned char b) {
  return b == 7 || (b >= 9 && b <= 13) || (b >= 28 && b <= 31);
}

/// Every way this processor has, each against the byte-by-byte answer.
template <unsigned bound>
std::vector<std::pair<const char*, Finder>> ways() {
  std::vector<std::pair<const char*, Finder>> found{
      {"plain", &byte_scan::findStopPlain<bound, bool (*)(unsigned char)>},
      {"dispatched", &byte_scan::findStop<bound, bool (*)(unsigned char)>}};
#if defined(__SSE2__)
  found.emplace_back("sse2", &byte_scan::findStopSse2<bound, bool (*)(unsigned char)>);
#endif
#if defined(BYTE_SCAN_AVX2)
  if (byte_scan::hasAvx2) {
    found.emplace_back("avx2", &byte_scan::findStopAvx2<bound, bool (*)(unsigned char)>);
  }
#endif
  return found;
}

const unsigned char* byteByByte(const unsigned char* from, const unsigned char* to,
                                bool (*stops)(unsigned char)) {
  while (from != to && !stops(*from)) ++from;
  return from;
}

// Random ranges of every length up to a few vectors, at every offset, with stops rare and
// common, low bytes that are no stop among them, and high bytes (which a signed compare
// would take for low ones).
template <unsigned bound>
void checkEveryWay(bool (*stops)(unsigned char), std::uint32_t seed) {
  std::mt19937 random(seed);
  const auto all = ways<bound>();
  for (int round = 0; round < 4000; ++round) {
    const std::size_t length = random() % 150;
    const std::size_t offset = random() % 40;
    const unsigned oneIn = round % 2 == 0 ? 8 : 200;
    std::basic_string<unsigned char> bytes(offset + length, 'a');
    for (auto& b : bytes) {
      const unsigned pick = random();
      b = pick % oneIn == 0 ? static_cast<unsigned char>(random() % 40)
          : pick % 5 == 0   ? static_cast<unsigned char>(128 + random() % 128)
                            : static_cast<unsigned char>('a' + random() % 26);
    }
    const unsigned char* from = bytes.data() + offset;
    const unsigned char* to = bytes.data() + bytes.size();
    const unsigned char* expected = byteByByte(from, to, stops);
    for (const auto& [name, find] : all) {
      ASSERT_EQ(find(from, to, stops) - from, expected - from)
          << name << ", round " << round << ", length " << length;
    }
  }
}

TEST(ByteScan, EveryWayFindsTheFirstStopAsByteByByte) {
  checkEveryWay<27>(isLineEndOrZero, 20261223);
  checkEveryWay<32>(hasScreenEffect, 1223);
}

}  // namespace
