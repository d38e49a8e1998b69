#include "base/byte_marks.h"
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

using Marker = void (*)(const unsigned char*, std::size_t, std::uint64_t*);

/// Every way of marking this processor has, for the bytes of the DOS line-end rule.
std::vector<std::pair<const char*, Marker>> markers() {
  std::vector<std::pair<const char*, Marker>> found{
      {"plain", &byte_scan::markAllPlain<13, 10, 0, 26>},
      {"dispatched", &byte_scan::markAll<13, 10, 0, 26>}};
#if defined(__SSE2__)
  found.emplace_back("sse2", &byte_scan::markAllSse2<13, 10, 0, 26>);
#endif
#if defined(BYTE_SCAN_AVX2)
  if (byte_scan::hasAvx2) found.emplace_back("avx2", &byte_scan::markAllAvx2<13, 10, 0, 26>);
#endif
  return found;
}

// Random runs of every length up to a few mark words, at every offset, with the marked bytes
// rare and common, their neighbours (9, 11, 12, 14, 25, 27) and high bytes among them; the
// run lies at the end of its buffer, so that a read past its end is a finding under ASan.
TEST(ByteMarks, EveryWayMarksAsByteByByte) {
  std::mt19937 random(20261224);
  const auto all = markers();
  for (int round = 0; round < 4000; ++round) {
    const RandomRun run = randomRun(random, 300, round % 2 == 0 ? 4 : 100, 30);
    std::vector<std::uint64_t> expected(byte_scan::markWordsFor(run.length()));
    for (std::size_t i = 0; i < run.length(); ++i) {
      if (isLineEndOrZero(run.from()[i])) expected[i / 64] |= std::uint64_t{1} << (i % 64);
    }
    for (const auto& [name, mark] : all) {
      std::vector<std::uint64_t> marks(expected.size(), 0x5555);  // none left as it was
      mark(run.from(), run.length(), marks.data());
      ASSERT_EQ(marks, expected) << name << ", round " << round << ", length " << run.length();
    }
  }
}

}  // namespace
