#include "base/unicode_plane.h"

#include <gtest/gtest.h>

namespace {
namespace up = unicode_plane;

TEST(UnicodePlane, TheBuiltTableSaysOfEveryCodePointWhatTheLinkedLibrarySays) {
  // A table built against other Unicode data than the program runs with would measure and cut
  // clusters differently from the library's own rules for the rest of the text.
  int differing = 0;
  for (char32_t c = 0; c < 0x10000; ++c) {
    if (up::entries[c] == up::entryFromLibrary(c)) continue;
    if (++differing <= 5) ADD_FAILURE() << std::hex << "U+" << unsigned(c);
  }
  EXPECT_EQ(differing, 0);
}

struct EntryCase {
  char32_t c;
  int width;
  bool space, plain, cellPlain;
};

// The bits the cluster rules and the screen read, where they part.
constexpr EntryCase cases[] = {
    {U'a', 1, false, true, false},        // ASCII is plain, but the screen has it as a glyph
    {U'\u03B1', 1, false, true, true},    // α
    {U'\u4E00', 2, false, true, true},    // a wide ideograph
    {U'\u00A0', 1, true, true, true},     // no-break space
    {U'\u3000', 2, true, true, true},     // ideographic space
    {U'\u0301', 1, false, false, false},  // a combining mark joins what stands before it
    {U'\u200D', 1, false, false, false},  // zero-width joiner
    {U'\u0085', 1, false, false, false},  // a C1 control
    {U'\u00AD', 1, false, false, false},  // soft hyphen: a format character
    {U'\uE000', 1, false, true, false},   // private use: no cell shows it as it is
    {U'\u0378', 1, false, true, false},   // unassigned
    {U'\u1100', 2, false, false, false},  // a Hangul leading jamo joins what follows it
};

TEST(UnicodePlane, EntriesTellWidthSpaceAndPlainness) {
  for (const EntryCase& k : cases) {
    const std::uint8_t e = up::entries[k.c];
    SCOPED_TRACE(testing::Message() << std::hex << "U+" << unsigned(k.c));
    EXPECT_EQ(e & up::widthBits, k.width);
    EXPECT_EQ((e & up::spaceBit) != 0, k.space);
    EXPECT_EQ((e & up::plainBit) != 0, k.plain);
    EXPECT_EQ((e & up::cellPlainBit) != 0, k.cellPlain);
  }
}
TEST(UnicodePlane, NarrowLeadsAreThoseOfPlainOneColumnCharactersOnly) {
  EXPECT_EQ(up::narrowLeads, up::narrowLeadsFromLibrary());
  const auto narrow = [](unsigned lead) { return ((up::narrowLeads >> (lead - 0xC0)) & 1) != 0; };
  EXPECT_TRUE(narrow(0xC3));   // Latin-1 letters
  EXPECT_TRUE(narrow(0xCE));   // Greek
  EXPECT_TRUE(narrow(0xD0));   // Cyrillic
  EXPECT_FALSE(narrow(0xC0));  // begins no character
  EXPECT_FALSE(narrow(0xC2));  // C1 controls, the no-break space's neighbours
  EXPECT_FALSE(narrow(0xCC));  // combining marks
  EXPECT_FALSE(narrow(0xD8));  // Arabic, with marks and format characters
}
TEST(UnicodePlane, WideLeadsAreThoseOfPlainTwoColumnCharacters) {
  EXPECT_EQ(up::wideLeads, up::wideLeadsFromLibrary());
  const auto entry = [](unsigned lead) { return up::wideLeads[lead - 0xE0]; };
  EXPECT_EQ(entry(0xE4), 0xB7);              // ideographs, but for the Yijing hexagrams
  EXPECT_EQ(entry(0xE5), up::noneExcepted);  // ideographs
  EXPECT_EQ(entry(0xE9), up::noneExcepted);
  EXPECT_EQ(entry(0xE0), 0);  // overlong forms
  EXPECT_EQ(entry(0xE3), 0);  // punctuation, the ideographic space, kana with marks
  EXPECT_EQ(entry(0xEA), 0);  // Hangul syllables, under the cluster rules
  EXPECT_EQ(entry(0xED), 0);  // surrogates
  // Every character the table takes is plain and two columns wide in the entries too.
  for (unsigned n = 0; n < 16; ++n) {
    if (up::wideLeads[n] == 0) continue;
    for (unsigned second = 0x80; second <= 0xBF; ++second) {
      if (second == up::wideLeads[n]) continue;
      for (unsigned third = 0; third < 64; ++third) {
        const char32_t c = (n << 12) | ((second & 0x3F) << 6) | third;
        ASSERT_NE(up::entries[c] & up::plainBit, 0) << std::hex << unsigned(c);
        ASSERT_EQ(up::entries[c] & up::widthBits, 2) << std::hex << unsigned(c);
      }
    }
  }
}
}  // namespace
