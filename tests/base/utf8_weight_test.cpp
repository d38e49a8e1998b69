#include "base/utf8_weight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// The weight of random runs of UTF-8 made of whole characters, cut ones, stray continuation
// bytes and leads of every kind, every length up to a few vectors: told whole or not as byte
// by byte, and weighed the same where whole; the run lies at the end of its buffer.
TEST(Utf8Weight, EveryWayWeighsUtf8AsByteByByte) {
  using Weigher = byte_scan::Utf8Weight (*)(const unsigned char*, std::size_t);
  std::vector<std::pair<const char*, Weigher>> all{{"dispatched", &byte_scan::utf8Weight}};
#if defined(__SSE2__)
  all.emplace_back("sse2", &byte_scan::utf8WeightSse2);
#endif
#if defined(BYTE_SCAN_AVX2)
  if (byte_scan::hasAvx2) all.emplace_back("avx2", &byte_scan::utf8WeightAvx2);
#endif
  // Characters to build runs of: ASCII, two-, three- and four-byte ones (with the leads whose
  // first continuation byte is narrowed), and single bytes that are no whole character.
  const std::vector<std::string> pieces{
      "a",  " ",    "\x7F", "\xCE\xB1", "\xC2\x80", "\xDF\xBF", "\xE4\xB8\xAD", "\xE1\x80\x80",
      "\xEF\xBF\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xF0\x90\x80\x80", "\xF3\xBF\xBF\xBF",
      "\xF4\x8F\xBF\xBF", "\xF1\x80\x80\x80", "\x80", "\xBF", "\xC0", "\xC1", "\xF5", "\xFF",
      "\xCE", "\xE4\xB8", "\xF1\x80\x80"};
  std::mt19937 random(20261227);
  for (int round = 0; round < 6000; ++round) {
    // Mostly whole characters, so that many runs are whole and their weight is compared.
    const unsigned wholeOnly = round % 3 == 0 ? 15 : 9;
    const std::size_t count = random() % 60;
    std::string text;
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t pick = random() % 4 == 0 ? random() % pieces.size() : random() % wholeOnly;
      text += pieces[pick];
    }
    const std::size_t offset = random() % 40;
    std::vector<unsigned char> buffer(offset + text.size());
    std::copy(text.begin(), text.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
    const unsigned char* from = buffer.data() + offset;
    const byte_scan::Utf8Weight expected = byte_scan::utf8WeightPlain(from, text.size());
    for (const auto& [name, weigh] : all) {
      const byte_scan::Utf8Weight found = weigh(from, text.size());
      ASSERT_EQ(found.whole, expected.whole) << name << ", round " << round;
      if (expected.whole) {
        ASSERT_EQ(found.columns, expected.columns) << name << ", round " << round;
      }
    }
  }
}

}  // namespace
