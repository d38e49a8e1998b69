#include "base/character_runs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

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

TEST(CharacterRuns, NarrowRunsEndBeforeTheFirstCharacterThatIsNotNarrow) {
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
TEST(CharacterRuns, EveryWayFindsNarrowRunsAsByteByByte) {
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

TEST(CharacterRuns, WideRunsEndBeforeTheFirstCharacterThatIsNotWide) {
  for (const WideCase& k : wideCases) {
    const auto* from = reinterpret_cast<const unsigned char*>(k.text.data());
    EXPECT_EQ(byte_scan::wideRunPlain(from, k.text.size(), wideLeadsHere, k.most), k.characters)
        << k.what;
  }
}

// Random lines of mostly wide characters, with now and then one that is not (or a byte that is
// no character), at every length and limit: every way ends each run where the plain way does,
// at every place in a piece and in the last piece; the line lies at the end of its buffer.
TEST(CharacterRuns, EveryWayFindsWideRunsAsOneByOne) {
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
