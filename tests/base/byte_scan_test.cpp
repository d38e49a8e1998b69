#include "base/byte_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

/// A random run of bytes at the end of its buffer, at an offset below 40 in it.
struct RandomRun {
  std::vector<unsigned char> buffer;
  std::size_t offset;
  const unsigned char* from() const { return buffer.data() + offset; }
  const unsigned char* to() const { return buffer.data() + buffer.size(); }
  std::size_t length() const { return buffer.size() - offset; }
};

/// A run shorter than `longest`: one byte in `oneIn` a low one (below `lowBelow`), one in
/// five of the rest a high one (which a signed compare would take for a low one), the rest
/// letters.
RandomRun randomRun(std::mt19937& random, std::size_t longest, unsigned oneIn, unsigned lowBelow) {
  const std::size_t length = random() % longest;
  RandomRun run{std::vector<unsigned char>(random() % 40 + length), 0};
  run.offset = run.buffer.size() - length;
  for (auto& b : run.buffer) {
    const unsigned pick = random();
    b = pick % oneIn == 0 ? static_cast<unsigned char>(random() % lowBelow)
        : pick % 5 == 0   ? static_cast<unsigned char>(128 + random() % 128)
                          : static_cast<unsigned char>('a' + random() % 26);
  }
  return run;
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

TEST(ByteScan, EveryWayFindsTheFirstStopAsByteByByte) {
  checkEveryWay<27>(isLineEndOrZero, 20261223);
  checkEveryWay<32>(hasScreenEffect, 1223);
}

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
TEST(ByteScan, EveryWayMarksAsByteByByte) {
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

// Copies of random runs, every length up to a few vectors: the same bytes, and low bytes and
// bytes above 127 told as byte by byte; the run and its copy lie at the ends of their
// buffers, so that a read or a write past either is a finding under ASan. The ways that only
// note tell the same and write nothing.
TEST(ByteScan, EveryWayCopiesAndTellsWhatItMetAsByteByByte) {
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

// The first byte above the space and the control bytes before it, in random runs where
// spaces, low bytes and high bytes stand in front of the first visible one.
TEST(ByteScan, EveryWayFindsHowARunBeginsAsByteByByte) {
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

// The weight of random runs of UTF-8 made of whole characters, cut ones, stray continuation
// bytes and leads of every kind, every length up to a few vectors: told whole or not as byte
// by byte, and weighed the same where whole; the run lies at the end of its buffer.
TEST(ByteScan, EveryWayWeighsUtf8AsByteByByte) {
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

// Narrow runs, byte by byte: where they end and why. Leads 0xC3 and 0xCE are narrow here.
constexpr std::uint32_t narrowLeadsHere = (1u << 0x03) | (1u << 0x0E);

struct NarrowCase {
  const char* what;
  std::string text;
  std::size_t most;
  byte_scan::NarrowRun run;
};

const NarrowCase narrowCases[] = {
    {"empty", "", 99, {0, 0}},
    {"ASCII from the space up, DEL too", " az~\x7F", 99, {5, 5}},
    {"a control ends it", "ab\tz", 99, {2, 2}},
    {"narrow leads", "\xC3\xA9\xCE\xB1z", 99, {5, 3}},
    {"another lead ends it", "a\xC2\xA0", 99, {1, 1}},
    {"a three-byte character ends it", "a\xE4\xB8\xAD", 99, {1, 1}},
    {"a lead without its continuation", "a\xCEz", 99, {1, 1}},
    {"a lead cut by the end", "a\xCE", 99, {1, 1}},
    {"a stray continuation byte", "a\xB1", 99, {1, 1}},
    {"two continuation bytes after a lead", "\xCE\xB1\xB1", 99, {2, 1}},
    {"at most so many characters", "\xCE\xB1\xCE\xB1\xCE\xB1", 2, {4, 2}},
    {"none asked for", "abc", 0, {0, 0}},
};

TEST(ByteScan, NarrowRunsEndBeforeTheFirstCharacterThatIsNotNarrow) {
  for (const NarrowCase& k : narrowCases) {
    const auto* from = reinterpret_cast<const unsigned char*>(k.text.data());
    EXPECT_EQ(byte_scan::narrowRunPlain(from, k.text.size(), narrowLeadsHere, k.most), k.run)
        << k.what;
  }
}

// Random lines of mostly narrow characters, with now and then one that is not (or a byte that
// is no character), at every length and limit: every way ends each run where the plain way
// does, a run across pieces (a character cut by a piece's end, the last piece read from before
// its start) among them; the line lies at the end of its buffer.
TEST(ByteScan, EveryWayFindsNarrowRunsAsByteByByte) {
  using Runner =
      byte_scan::NarrowRun (*)(const unsigned char*, std::size_t, std::uint32_t, std::size_t);
  std::vector<std::pair<const char*, Runner>> all{{"dispatched", &byte_scan::narrowRun}};
#if defined(BYTE_SCAN_AVX2)
  if (byte_scan::hasAvx2) all.emplace_back("avx2", &byte_scan::narrowRunAvx2);
#endif
  const std::vector<std::string> narrow{"a", " ", "\x7F", "\xC3\xA9", "\xCE\xB1", "\xCE\xBF"};
  const std::vector<std::string> others{"\x01", "\xC2\xA0", "\xCC\x81", "\xE4\xB8\xAD",
                                        "\xCE", "\xB1",     "\xFF",     "\xD0\xB6"};
  std::mt19937 random(20261226);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const std::size_t count = random() % 120;
    const unsigned rarity = 10 + random() % 200;
    for (std::size_t k = 0; k < count; ++k) {
      text += random() % rarity == 0 ? others[random() % others.size()]
                                     : narrow[random() % narrow.size()];
    }
    const std::size_t most = random() % 3 == 0 ? random() % 80 : ~std::size_t{0};
    std::vector<unsigned char> buffer(text.begin(), text.end());
    const unsigned char* from = buffer.data();
    const byte_scan::NarrowRun expected =
        byte_scan::narrowRunPlain(from, text.size(), narrowLeadsHere, most);
    for (const auto& [name, run] : all) {
      ASSERT_EQ(run(from, text.size(), narrowLeadsHere, most), expected)
          << name << ", round " << round << ", most " << most << ", "
          << testing::PrintToString(text);
    }
  }
}

// Wide runs, character by character: where they end and why. Lead 0xE4 is wide here but for
// its second byte 0xB7, lead 0xE9 wide throughout.
const byte_scan::WideLeads wideLeadsHere = {0, 0, 0, 0, 0xB7, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0};

struct WideCase {
  const char* what;
  std::string text;
  std::size_t most;
  std::size_t characters;
};

const WideCase wideCases[] = {
    {"empty", "", 99, 0},
    {"wide leads", "\xE4\xB8\xAD\xE9\xBE\x8D\xE4\xB8\x80", 99, 3},
    {"the second byte excepted", "\xE4\xB8\xAD\xE4\xB7\x80", 99, 1},
    {"another lead", "\xE9\xBE\x8D\xE3\x80\x82", 99, 1},
    {"ASCII",
     "\xE9\xBE\x8D"
     "a",
     99, 1},
    {"a two-byte character", "\xE9\xBE\x8D\xC3\xA9", 99, 1},
    {"a four-byte lead", "\xE9\xBE\x8D\xF0\x9F\x98\x80", 99, 1},
    {"a lead without its second byte",
     "\xE9\xBE\x8D\xE9"
     "a\x8D",
     99, 1},
    {"a lead without its third byte",
     "\xE9\xBE\x8D\xE9\xBE"
     "a",
     99, 1},
    {"a lead cut by the end", "\xE9\xBE\x8D\xE9\xBE", 99, 1},
    {"a stray continuation byte", "\x8D\xE9\xBE\x8D", 99, 0},
    {"at most so many characters", "\xE9\xBE\x8D\xE9\xBE\x8D\xE9\xBE\x8D", 2, 2},
    {"none asked for", "\xE9\xBE\x8D", 0, 0},
};

TEST(ByteScan, WideRunsEndBeforeTheFirstCharacterThatIsNotWide) {
  for (const WideCase& k : wideCases) {
    const auto* from = reinterpret_cast<const unsigned char*>(k.text.data());
    EXPECT_EQ(byte_scan::wideRunPlain(from, k.text.size(), wideLeadsHere, k.most), k.characters)
        << k.what;
  }
}

// Random lines of mostly wide characters, with now and then one that is not (or a byte that is
// no character), at every length and limit: every way ends each run where the plain way does,
// at every place in a piece and in the last piece; the line lies at the end of its buffer.
TEST(ByteScan, EveryWayFindsWideRunsAsOneByOne) {
  using Runner =
      std::size_t (*)(const unsigned char*, std::size_t, const byte_scan::WideLeads&, std::size_t);
  std::vector<std::pair<const char*, Runner>> all{{"dispatched", &byte_scan::wideRun}};
#if defined(BYTE_SCAN_AVX2)
  if (byte_scan::hasAvx2) all.emplace_back("avx2", &byte_scan::wideRunAvx2);
#endif
  const std::vector<std::string> wide{"\xE4\xB8\xAD", "\xE4\x80\x80", "\xE9\xBE\x8D",
                                      "\xE9\xBF\xBF"};
  const std::vector<std::string> others{"a",    "\xE4\xB7\x80",    "\xE3\x80\x82", "\xC3\xA9",
                                        "\xE9", "\xE9\xBE",        "\x8D",         "\xE4\xC0\x80",
                                        "\xFF", "\xF0\x9F\x98\x80"};
  std::mt19937 random(20261227);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    const std::size_t count = random() % 80;
    const unsigned rarity = 5 + random() % 100;
    for (std::size_t k = 0; k < count; ++k) {
      text +=
          random() % rarity == 0 ? others[random() % others.size()] : wide[random() % wide.size()];
    }
    const std::size_t most = random() % 3 == 0 ? random() % 60 : ~std::size_t{0};
    std::vector<unsigned char> buffer(text.begin(), text.end());
    const unsigned char* from = buffer.data();
    const std::size_t expected = byte_scan::wideRunPlain(from, text.size(), wideLeadsHere, most);
    for (const auto& [name, run] : all) {
      ASSERT_EQ(run(from, text.size(), wideLeadsHere, most), expected)
          << name << ", round " << round << ", most " << most << ", "
          << testing::PrintToString(text);
    }
  }
}

}  // namespace
