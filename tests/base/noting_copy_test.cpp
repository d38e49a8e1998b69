#include "base/noting_copy.h"
#include "tests/base/random_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using scan_test::randomRun;
using scan_test::RandomRun;

// Copies of random runs, every length up to a few vectors: the same bytes, and low bytes and
// bytes above 127 told as byte by byte; the run and its copy lie at the ends of their
// buffers, so that a read or a write past either is a finding under ASan. The ways that only
// note tell the same and write nothing.
TEST(NotingCopy, EveryWayCopiesAndTellsWhatItMetAsByteByByte) {
  using Copier = byte_scan::CopyNotes (*)(unsigned char*, const unsigned char*, std::size_t);
  struct Way {
    const char* name;
    Copier copy;
    bool notesHigh;
    bool copies = true;
  };
  std::vector<Way> all{{"plain", &byte_scan::copyNotingPlain<32, true>, true},
                       {"dispatched", &byte_scan::copyNoting<32, true>, true},
                       {"dispatched, low only", &byte_scan::copyNoting<32, false>, false},
                       {"plain, no copy", &byte_scan::copyNotingPlain<32, true, false>, true, false},
                       {"dispatched, no copy",
                        [](unsigned char*, const unsigned char* from, std::size_t size) {
                          return byte_scan::noting<32, true>(from, size);
                        },
                        true, false}};
#if defined(__SSE2__)
  all.push_back({"sse2", &byte_scan::copyNotingSse2<32, true>, true});
  all.push_back({"sse2, no copy", &byte_scan::copyNotingSse2<32, true, false>, true, false});
#endif
#if defined(BYTE_SCAN_AVX2)
  if (byte_scan::hasAvx2) {
    all.push_back({"avx2", &byte_scan::copyNotingAvx2<32, true>, true});
    all.push_back({"avx2, no copy", &byte_scan::copyNotingAvx2<32, true, false>, true, false});
  }
#endif
  std::mt19937 random(20261225);
  for (int round = 0; round < 4000; ++round) {
    RandomRun run = randomRun(random, 150, round % 2 == 0 ? 30 : 400, 40);
    // A third of the runs ASCII alone, a third with one high byte somewhere.
    if (round % 3 != 2) {
      for (auto& b : run.buffer) b &= 0x7F;
    }
    if (round % 3 == 1 && run.length() > 0) run.buffer[run.offset + random() % run.length()] = 0xCE;
    bool below = false;
    bool high = false;
    for (std::size_t i = 0; i < run.length(); ++i) {
      below = below || run.from()[i] < 32;
      high = high || run.from()[i] >= 0x80;
    }
    for (const auto& [name, copy, notesHigh, copies] : all) {
      std::vector<unsigned char> copied(run.length() + round % 3, 0xEE);
      unsigned char* to = copied.data() + round % 3;
      const byte_scan::CopyNotes notes = copy(to, run.from(), run.length());
      ASSERT_EQ(notes.below, below) << name << ", round " << round;
      if (notesHigh) {
        ASSERT_EQ(notes.high, high) << name << ", round " << round;
      }
      if (copies) {
        ASSERT_TRUE(std::equal(to, to + run.length(), run.from())) << name << ", round " << round;
      } else {
        ASSERT_TRUE(std::all_of(copied.begin(), copied.end(), [](unsigned char b) { return b == 0xEE; }))
            << name << ", round " << round;
      }
    }
  }
}

}  // namespace
