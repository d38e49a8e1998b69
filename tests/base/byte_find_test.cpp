#include "base/byte_find.h"
#include "tests/base/random_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace {

using scan_test::isLineEndOrZero;
using scan_test::randomRun;
using scan_test::RandomRun;

using Finder = const unsigned char* (*)(const unsigned char*, const unsigned char*,
                                        bool (*)(unsigned char));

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
    const RandomRun run = randomRun(random, 150, round % 2 == 0 ? 8 : 200, 40);
    const unsigned char* expected = byteByByte(run.from(), run.to(), stops);
    for (const auto& [name, find] : all) {
      ASSERT_EQ(find(run.from(), run.to(), stops) - run.from(), expected - run.from())
          << name << ", round " << round << ", length " << run.length();
    }
  }
}

TEST(ByteFind, EveryWayFindsTheFirstStopAsByteByByte) {
  checkEveryWay<27>(isLineEndOrZero, 20261223);
  checkEveryWay<32>(hasScreenEffect, 1223);
}

// The first byte above the space and the control bytes before it, in random runs where
// spaces, low bytes and high bytes stand in front of the first visible one.
TEST(ByteFind, EveryWayFindsHowARunBeginsAsByteByByte) {
  using Leader = byte_scan::Lead (*)(const unsigned char*, std::size_t);
  std::vector<std::pair<const char*, Leader>> all{
      {"plain", [](const unsigned char* from, std::size_t size) {
         return byte_scan::leadPlain<32>(from, size);
       }},
      {"dispatched", &byte_scan::lead<32>}};
#if defined(__SSE2__)
  all.emplace_back("sse2", &byte_scan::leadSse2<32>);
#endif
  std::mt19937 random(20261226);
  for (int round = 0; round < 4000; ++round) {
    RandomRun run = randomRun(random, 100, 1, 33);  // spaces and controls only
    const std::size_t visibleAt = random() % (run.length() + 1);
    if (visibleAt < run.length()) run.buffer[run.offset + visibleAt] = round % 2 ? 'v' : 0xC8;
    byte_scan::Lead expected{run.length(), 0};
    for (std::size_t i = 0; i < run.length(); ++i) {
      if (run.from()[i] > 32) {
        expected.firstAbove = i;
        break;
      }
      if (run.from()[i] < 32) ++expected.belowBefore;
    }
    for (const auto& [name, lead] : all) {
      const byte_scan::Lead found = lead(run.from(), run.length());
      ASSERT_EQ(found.firstAbove, expected.firstAbove) << name << ", round " << round;
      ASSERT_EQ(found.belowBefore, expected.belowBefore) << name << ", round " << round;
    }
  }
}

}  // namespace
