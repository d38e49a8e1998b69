#include "base/grapheme.h"

#include <gtest/gtest.h>
#include <utf8proc.h>

#include <random>
#include <string>
#include <string_view>

namespace {
using K = GraphemeKind;

struct ClusterCase {
  std::string_view text;  // the cluster, then whatever follows it
  std::size_t bytes;      // the first cluster's length
  int width;
  GraphemeKind kind;
};

// The first cluster of each text: its bytes, columns and kind.
constexpr ClusterCase clusters[] = {
    {"a", 1, 1, K::visible},
    {"ab", 1, 1, K::visible},
    {" x", 1, 1, K::space},
    {"\t\xCC\x81", 1, 1, K::control},                        // a control never takes a mark along
    {"\r\n", 1, 1, K::control},                              // each C0 control is a unit of its own
    {"\x7F", 1, 1, K::visible},                              // 127 shows, as in code page 437
    {"\xC3\xA9t", 2, 1, K::visible},                         // é
    {"e\xCC\x81x", 3, 1, K::visible},                        // e + combining acute
    {"e\xCC\x81\xCC\xA3", 5, 1, K::visible},                 // two marks on one letter
    {"\xE4\xB8\xAD\xE6\x96\x87", 3, 2, K::visible},          // 中 of 中文
    {"\xEF\xBC\xA1", 3, 2, K::visible},                      // fullwidth A
    {"\xCE\xB1", 2, 1, K::visible},                          // α: ambiguous counts 1
    {"\xF0\x9F\x98\x80", 4, 2, K::visible},                  // 😀
    {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 8, 2, K::visible},  // 👍 + skin tone
    {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB", 11, 2, K::visible},     // woman ZWJ laptop
    {"\xE2\x9D\xA4\xEF\xB8\x8F", 6, 2, K::visible},                          // ❤ + VS16: emoji
    {"\xE2\x9D\xA4", 3, 1, K::visible},                                      // ❤ alone: text
    {"1\xEF\xB8\x8F\xE2\x83\xA3", 7, 2, K::visible},                         // keycap 1
    // Emoji sequences on a base of one column take two all the same.
    {"\xE2\x98\x9D\xF0\x9F\x8F\xBB", 7, 2, K::visible},                  // ☝ + light skin tone
    {"\xE2\x9C\x8C\xF0\x9F\x8F\xBD", 7, 2, K::visible},                  // ✌ + medium skin tone
    {"\xF0\x9F\x96\x90\xF0\x9F\x8F\xBF", 8, 2, K::visible},              // 🖐 + dark skin tone
    {"\xE2\x9B\xB9\xE2\x80\x8D\xE2\x99\x80", 9, 2, K::visible},          // ⛹ ZWJ ♀
    {"\xF0\x9F\x95\xB5\xEF\xB8\x8F\xE2\x80\x8D\xE2\x99\x80\xEF\xB8\x8F", 16, 2,
     K::visible},                                                               // 🕵️‍♀️
    {"\xE2\x98\x9D", 3, 1, K::visible},                                      // ☝ alone: text
    {"a\xF0\x9F\x8F\xBB", 5, 1, K::visible},        // a skin tone on a letter modifies nothing
    {"a\xE2\x80\x8D\xE2\x99\x80", 4, 1, K::visible},  // nor does a joiner join ♀ to it
    {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB", 8, 2, K::visible},  // DE flag, then F
    {"\xF0\x9F\x87\xA9", 4, 1, K::visible},                      // a lone regional letter
    {"\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", 9, 2, K::visible},  // Hangul L V T
    {"\xC2\xA0x", 2, 1, K::space},                               // no-break space
    {"\xE3\x80\x80", 3, 2, K::space},                            // ideographic space
    {"\xE2\x80\x83", 3, 1, K::space},                            // em space
    {" \xCC\x81", 3, 1, K::visible},                             // a space carrying a mark
    {"\xC2\x85", 2, 1, K::c1Control},                            // next line
    {"\xC2\x9F\xCC\x81", 2, 1, K::c1Control},
    {"\xE2\x80\x8B", 3, 0, K::ignorable},   // zero-width space
    {"\xE2\x80\x8Dx", 3, 0, K::ignorable},  // a joiner alone
    {"\xE2\x81\xA0", 3, 0, K::ignorable},   // word joiner
    {"\xEF\xBB\xBF", 3, 0, K::ignorable},   // byte-order mark
    {"\xCC\x81", 2, 1, K::visible},         // a mark with no base
    // Bytes that are not well-formed UTF-8: one byte each, never joined to what follows.
    {"\xFF", 1, 1, K::invalid},
    {"\x80\xCC\x81", 1, 1, K::invalid},
    {"\xC3", 1, 1, K::invalid},              // cut 2-byte sequence
    {"\xE4\xB8x", 1, 1, K::invalid},         // cut 3-byte sequence
    {"\xC0\x80", 1, 1, K::invalid},          // overlong
    {"\xED\xA0\x80", 1, 1, K::invalid},      // surrogate
    {"\xF4\x90\x80\x80", 1, 1, K::invalid},  // past U+10FFFF
    {"e\xFF", 1, 1, K::visible},
    {"e\xCC", 1, 1, K::visible},  // a cut mark stays apart
};

TEST(Grapheme, FirstClusterOfEachText) {
  for (const ClusterCase& c : clusters) {
    const Grapheme g = firstGrapheme(c.text);
    EXPECT_EQ(g.bytes, c.bytes) << testing::PrintToString(std::string(c.text));
    EXPECT_EQ(g.width, Columns{c.width}) << testing::PrintToString(std::string(c.text));
    EXPECT_EQ(g.kind, c.kind) << testing::PrintToString(std::string(c.text));
  }
}

TEST(Grapheme, VisibleKinds) {
  EXPECT_TRUE(isVisible(K::visible));
  EXPECT_TRUE(isVisible(K::invalid));  // shown as a replacement character
  for (K kind : {K::space, K::control, K::c1Control, K::ignorable}) EXPECT_FALSE(isVisible(kind));
}

TEST(Grapheme, WidthOfTextIsTheSumOfItsClusters) {
  const std::pair<std::string_view, int> texts[] = {
      {"", 0},
      {"Caf\xC3\xA9", 4},
      {"\xE4\xB8\xAD\xE6\x96\x87", 4},
      {"x\xE2\x80\x8By", 2},
      {"e\xCC\x81\xFF\xF0\x9F\x98\x80", 4},
      {"\t\x01", 2},
  };
  for (const auto& [text, width] : texts) {
    EXPECT_EQ(widthOf(text), Columns{width}) << testing::PrintToString(std::string(text));
  }
}

TEST(Grapheme, ClustersThatLeanOnThePreviousOne) {
  const std::pair<std::string_view, bool> starts[] = {
      {"\xCC\x81", true},          // combining acute
      {"\xF0\x9F\x8F\xBD", true},  // skin tone
      {"\xE2\x80\x8D", true},      // zero-width joiner
      {"\xE0\xA4\xBE", true},      // Devanagari vowel sign aa (spacing mark)
      {"e", false},
      {"\xF0\x9F\x87\xA9", false},  // a regional letter starts a flag
      {"\xFF", false},
      {"\xE4\xB8\xAD", false},
  };
  for (const auto& [text, leans] : starts) {
    EXPECT_EQ(leansOnPrevious(text), leans) << testing::PrintToString(std::string(text));
  }
}

// A cut after ASCII falls between whole clusters unless what follows joins the last byte.
TEST(Grapheme, CutsAsBytesOnlyWhereNothingJoinsTheLastAsciiByte) {
  const struct {
    std::string_view text;
    std::size_t at;
    bool asBytes;
  } cuts[] = {
      {"abc", 1, true},
      {"ab", 5, true},
      {"\xC3\xA9" "b", 0, true},
      {"\xC3\xA9" "b", 2, false},             // the bytes before the cut are no ASCII
      {"  \xE4\xB8\xAD", 2, true},           // a plain character
      {"  \xC2\xA0x", 2, true},               // so is a no-break space
      {"  \xCC\x81x", 2, false},              // a mark joins the last space
      {"ab\xE2\x80\x8D", 2, false},          // so does a joiner
      {"a\r\nb", 2, false},                   // the line feed of a CR LF
      {"a\xFF", 1, true},                     // a byte that is no character
      {"  \xF0\x9F\x98\x80", 2, true},        // a character beyond the first plane
      {"ab\xF0\x9F\x8F\xBD", 2, false},       // a skin tone joins even a letter
  };
  for (const auto& c : cuts) {
    EXPECT_EQ(cutsAsBytes(c.text, c.at), c.asBytes)
        << testing::PrintToString(std::string(c.text)) << " at " << c.at;
  }
}
}  // namespace

namespace {
std::string utf8Of(char32_t c) {
  utf8proc_uint8_t bytes[4];
  const auto length = utf8proc_encode_char(static_cast<utf8proc_int32_t>(c), bytes);
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}

// Every code point of the Basic Multilingual Plane before letters, marks, joiners, modifiers
// and stray bytes: where the library puts a cluster break, the cluster is that one code point,
// of the width and kind the library's properties give.
TEST(Grapheme, EveryPlaneCodePointAgainstTheLibrary) {
  const char32_t followers[] = {U'a', 0x301, 0xE9, 0x4E2D, 0x200D, 0xFE0F, 0x1F3FB, 0x600, 0x1160};
  for (char32_t c = 0x80; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string base = utf8Of(c);
    const utf8proc_property_t& p = *utf8proc_get_property(static_cast<utf8proc_int32_t>(c));
    for (const char32_t next : followers) {
      utf8proc_int32_t state = 0;
      const bool breaks = utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(c),
                                                           static_cast<utf8proc_int32_t>(next),
                                                           &state);
      const Grapheme g = firstGrapheme(base + utf8Of(next));
      if (!breaks) {
        ASSERT_GT(g.bytes, base.size()) << std::hex << static_cast<std::uint32_t>(c) << " " << static_cast<std::uint32_t>(next);
        continue;
      }
      ASSERT_EQ(g.bytes, base.size()) << std::hex << static_cast<std::uint32_t>(c) << " " << static_cast<std::uint32_t>(next);
      int width = utf8proc_charwidth(static_cast<utf8proc_int32_t>(c)) == 2 ? 2 : 1;
      GraphemeKind kind = p.category == UTF8PROC_CATEGORY_ZS ? K::space : K::visible;
      if (c <= 0x9F) {
        width = 1;
        kind = K::c1Control;
      } else if (p.ignorable) {
        width = 0;
        kind = K::ignorable;
      }
      ASSERT_EQ(g.width, Columns{width}) << std::hex << static_cast<std::uint32_t>(c);
      ASSERT_EQ(g.kind, kind) << std::hex << static_cast<std::uint32_t>(c);
    }
    const Grapheme stray = firstGrapheme(base + "\xFF");
    ASSERT_EQ(stray.bytes, base.size()) << std::hex << static_cast<std::uint32_t>(c);
  }
}
}  // namespace

namespace {
// The bound found byte by byte is never below the width nor below half the bytes, on texts of
// letters, marks, emoji, stray and cut bytes alike, and it is the width itself for plain
// letters.
TEST(Grapheme, WidthBoundIsNeverBelowTheWidth) {
  const std::string pieces[] = {"a", " ", "\xC3\xA9", "\xCE\xB1", "\xE4\xB8\xAD",
                                "\xF0\x9F\x98\x80", "\xCC\x81", "\xE2\x80\x8D", "\xEF\xB8\x8F",
                                "\xF0\x9F\x87\xA9", "\x80", "\xBF", "\xC0", "\xE0", "\xE0\x80",
                                "\xED\xA0", "\xF0\x9F", "\xF0\x9F\x98", "\xF4\x90", "\xFF", "\t"};
  std::mt19937 random(437);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int n = round % 12; n > 0; --n) text += pieces[piece(random)];
    ASSERT_GE(widthBound(text), widthOf(text)) << testing::PrintToString(text);
    ASSERT_GE(static_cast<std::size_t>(widthBound(text).value), text.size() / 2)
        << testing::PrintToString(text);
  }
  for (const std::string_view plain : {"plain ASCII", "\xCE\xB1\xCE\xB2 \xCE\xB3",
                                       "\xE4\xB8\xAD\xE6\x96\x87 x", "\xD0\x96\xD0\xB8"}) {
    EXPECT_EQ(widthBound(plain), widthOf(plain)) << testing::PrintToString(std::string(plain));
  }
}
}  // namespace

namespace {
// The cursor, which keeps the character after each plain one for the next step, and
// firstGrapheme, its first step, cut and measure every cluster as the rules alone do, on
// texts where plain letters, ASCII, controls, marks, joiners, emoji, ignorable, private and
// unassigned characters, overlong, stray and cut bytes meet in every order.
TEST(Grapheme, CursorStepsAsTheRulesAloneCut) {
  const std::string pieces[] = {
      "a",         " ",           "\x01",         "\xC3\xA9",         "\xCE\xB1",
      "\xE4\xB8\xAD", "\xE3\x80\x80", "\xC2\xA0",  "\xF0\x9F\x98\x80", "\xCC\x81",
      "\xE2\x80\x8D", "\xEF\xB8\x8F", "\xE2\x80\x8B", "\xF0\x9F\x87\xA9", "\xF0\x9F\x8F\xBD",
      "\xD8\x80",  "\xC2\x85",    "\xE1\x84\x80", "\xE1\x85\xA1",     "\xEE\x80\x80",
      "\xEF\xBF\xBF", "\x80",      "\xE0\x80",     "\xED\xA0\x80",     "\xF0\x9F",  "\xFF",
      "\xE0\xA0\x80", "\xE0\x9F\xBF", "\xC1\xBF",  "\xE4\xB8",        "\xE4"};
  std::mt19937 random(1729);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int n = round % 16; n > 0; --n) text += pieces[piece(random)];
    GraphemeCursor cursor(text);
    std::size_t at = 0;
    while (at < text.size()) {
      ASSERT_FALSE(cursor.atEnd()) << testing::PrintToString(text);
      const std::string_view rest = std::string_view(text).substr(at);
      const Grapheme expected = clusterByRules(rest);
      const Grapheme first = firstGrapheme(rest);
      ASSERT_EQ(first.bytes, expected.bytes) << testing::PrintToString(text) << " at " << at;
      ASSERT_EQ(first.width, expected.width) << testing::PrintToString(text) << " at " << at;
      ASSERT_EQ(first.kind, expected.kind) << testing::PrintToString(text) << " at " << at;
      const Grapheme stepped = cursor.next();
      ASSERT_EQ(stepped.bytes, expected.bytes) << testing::PrintToString(text) << " at " << at;
      ASSERT_EQ(stepped.width, expected.width) << testing::PrintToString(text) << " at " << at;
      ASSERT_EQ(stepped.kind, expected.kind) << testing::PrintToString(text) << " at " << at;
      at += expected.bytes;
      ASSERT_EQ(cursor.offset(), at);
    }
    ASSERT_TRUE(cursor.atEnd());
  }
}
}  // namespace
