// The screen's step through UTF-8 text: its table of plain characters against the cluster
// rules, for every character below U+10000 and the kinds of character that may follow it.

#include "console/cell_cluster.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace {

std::string utf8Of(char32_t c) {
  std::string bytes;
  if (c < 0x80) {
    bytes += static_cast<char>(c);
  } else if (c < 0x800) {
    bytes += static_cast<char>(0xC0 | (c >> 6));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    bytes += static_cast<char>(0xE0 | (c >> 12));
    bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    bytes += static_cast<char>(0x80 | (c & 0x3F));
  }
  return bytes;
}

// The step must cut, measure and show every cluster as the cluster rules and
// showsAsReplacement do: whether the table or the rules told it.
TEST(CellStep, AgreesWithTheClusterRulesForEveryCharacterAndFollower) {
  const std::string followers[] = {"",
                                   "a",
                                   "\x01",
                                   "\xC3\xA9",           // é
                                   "\xE4\xB8\xAD",       // 中
                                   "\xCC\x81",           // a combining accent
                                   "\xEF\xB8\x8F",       // U+FE0F, emoji presentation
                                   "\xE2\x80\x8D",       // zero-width joiner
                                   "\xE1\x85\xA1",       // a Hangul vowel jamo
                                   "\xF0\x9F\x98\x80",   // 😀, four bytes
                                   "\xFF",               // no character
                                   "\xC3"};              // a sequence cut short
  int plain = 0;
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    for (const std::string& follower : followers) {
      const std::string text = utf8Of(c) + follower;
      const CellStep step = firstCellStep(text);
      const Grapheme g = firstGrapheme(text);
      const std::string cluster = text.substr(0, g.bytes);
      const bool replaced = showsAsReplacement(cluster, g);
      ASSERT_EQ(step.grapheme.bytes, g.bytes) << std::hex << int(c) << " then " << follower;
      ASSERT_EQ(step.columns, replaced ? 1 : g.width.value) << std::hex << int(c);
      ASSERT_EQ(step.ascii, g.bytes == 1 && c < 0x80) << std::hex << int(c);
      if (!step.plain) continue;
      ++plain;
      std::string shown;
      appendCellText(cluster, g, shown);
      ASSERT_EQ(shown, cluster) << std::hex << int(c);
    }
  }
  EXPECT_GT(plain, 0);  // the table serves the common characters
}

// The bound from bytes alone is never below the columns the steps count, for random mixes of
// well-formed characters, cut and over-long forms, surrogates and stray bytes.
TEST(CellStep, ColumnsAtMostIsNeverBelowTheColumnsTaken) {
  const std::string pieces[] = {"a",      "\xC3\xA9",      "e\xCC\x81",  "\xE4\xB8\xAD", "\xF0\x9F\x98\x80",
                                "\xC2\xA9\xEF\xB8\x8F", "\xE2\x80\x8D", "\xF0\x9F\x87\xAB",
                                "\x80",   "\xC3",          "\xE4\xB8",    "\xF0\x9F\x98", "\xE0\x80\x80",
                                "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "\x01"};
  std::mt19937 random(20261227);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int i = static_cast<int>(random() % 12); i >= 0; --i) text += pieces[random() % std::size(pieces)];
    std::size_t columns = 0;
    for (std::size_t at = 0; at < text.size();) {
      const CellStep step = firstCellStep(text.substr(at));
      columns += static_cast<std::size_t>(step.columns);
      at += step.grapheme.bytes;
    }
    ASSERT_GE(columnsAtMost(text), columns) << testing::PrintToString(text);
  }
}

std::string repeated(std::string_view text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

const std::string choseong = "\xE1\x84\x80";   // U+1100, a leading jamo
const std::string jungseong = "\xE1\x85\xA1";  // U+1161, a vowel jamo
const std::string jongseong = "\xE1\x86\xA8";  // U+11A8, a trailing jamo
const std::string ga = "\xEA\xB0\x80";         // U+AC00, a syllable of two jamo
// U+1F469 U+1F3FB ZWJ U+2764 U+FE0F ZWJ U+1F48B ZWJ U+1F468 U+1F3FC: ten characters.
const std::string kiss =
    "\xF0\x9F\x91\xA9\xF0\x9F\x8F\xBB\xE2\x80\x8D\xE2\x9D\xA4\xEF\xB8\x8F\xE2\x80\x8D"
    "\xF0\x9F\x92\x8B\xE2\x80\x8D\xF0\x9F\x91\xA8\xF0\x9F\x8F\xBC";

struct ShownCase {
  const char* name;
  std::string cluster;
  std::string shown;
};

TEST(CellStep, ShowsWhatATerminalMayGetAndNothingElse) {
  const ShownCase cases[] = {
      {"letter", "\xC3\xA9", "\xC3\xA9"},
      {"letter and marks", "e\xCC\x81\xCC\xA3", "e\xCC\x81\xCC\xA3"},
      {"mark alone, on a space", "\xCC\x81", " \xCC\x81"},
      {"right-to-left override", "\xE2\x80\xAE", "\xEF\xBF\xBD"},
      {"first strong isolate", "\xE2\x81\xA8", "\xEF\xBF\xBD"},
      {"left-to-right mark", "\xE2\x80\x8E", "\xEF\xBF\xBD"},
      {"C1 control", "\xC2\x9B", "\xEF\xBF\xBD"},
      {"byte-order mark", "\xEF\xBB\xBF", "\xEF\xBF\xBD"},
      {"paragraph separator", "\xE2\x80\xA9", "\xEF\xBF\xBD"},
      {"invalid byte", "\xFE", "\xEF\xBF\xBD"},
      {"joiner after a letter", "a\xE2\x80\x8D", "a"},
      {"non-joiner after a letter", "a\xE2\x80\x8C", "a"},
      {"family of emoji", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",
       "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"},
      {"emoji with a skin tone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",
       "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"},
      {"flag of England (tags)",
       "\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xA5\xF3\xA0\x81\xAE\xF3\xA0"
       "\x81\xA7\xF3\xA0\x81\xBF",
       "\xF0\x9F\x8F\xB4\xF3\xA0\x81\xA7\xF3\xA0\x81\xA2\xF3\xA0\x81\xA5\xF3\xA0\x81\xAE\xF3\xA0"
       "\x81\xA7\xF3\xA0\x81\xBF"},
      // Clusters a terminal could draw a character at a time, far wider than their cells.
      {"2,000 leading jamo", repeated(choseong, 2000), "\xEF\xBF\xBD"},
      {"two leading jamo and a vowel", choseong + choseong + jungseong, "\xEF\xBF\xBD"},
      {"a syllable and a vowel", ga + jungseong, "\xEF\xBF\xBD"},
      {"a letter and ten marks", "e" + repeated("\xCC\x81", 10), "\xEF\xBF\xBD"},
      // One syllable of jamo, and the longest emoji sequences, show as they are.
      {"leading jamo and a vowel", choseong + jungseong, choseong + jungseong},
      {"leading, vowel and trailing jamo", choseong + jungseong + jongseong,
       choseong + jungseong + jongseong},
      {"a syllable and a trailing jamo", ga + jongseong, ga + jongseong},
      {"a letter and nine marks", "e" + repeated("\xCC\x81", 9), "e" + repeated("\xCC\x81", 9)},
      {"kiss with two skin tones", kiss, kiss},
  };
  for (const ShownCase& c : cases) {
    const CellStep step = firstCellStep(c.cluster);
    ASSERT_EQ(step.grapheme.bytes, c.cluster.size()) << c.name;
    std::string shown;
    if (step.plain) {
      shown = c.cluster;
    } else {
      appendCellText(c.cluster, step.grapheme, shown);
    }
    EXPECT_EQ(shown, c.shown) << c.name;
  }
}

}  // namespace
