/*
 * Checks the code page 437 tables in both directions: each code from 32 up goes out as a UTF-8
 * glyph, is decoded here independently, and must come back as the same code. Fixed samples pin
 * values that a consistent but wrong pair of tables would let through.
 */
#include "base/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {
/// The one Unicode character that `utf8` encodes (the test's own decoder).
char32_t decodeOne(std::string_view utf8) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
  if (utf8.size() == 1) return b(0);
  // Expects well-formed input of one to three bytes; C3 A9 gives (3 << 6) | 0x29 = 0xE9.
  if (utf8.size() == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
}

TEST(Cp437, EveryCodeFromSpaceUpRoundTripsThroughItsGlyph) {
  std::set<std::string> seen;
  // Starts at 32 because lower codes do not map back: code 0 shows the same space as 32, and code
  // 1's face converts to no code.
  for (int code = 32; code < 256; ++code) {
    const std::string_view glyph = cp437ToUtf8(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(seen.insert(std::string(glyph)).second) << "glyph of " << code << " repeats";
    EXPECT_EQ(cp437FromUnicode(decodeOne(glyph)), code) << code;
  }
}

TEST(Cp437, KnownGlyphs) {
  const std::pair<int, std::string_view> glyphs[] = {
      {0, " "},        {1, "\u263A"},   {3, "\u2665"},   {13, "\u266A"},
      {27, "\u2190"},  {31, "\u25BC"},  {65, "A"},       {127, "\u2302"},
      {130, "\u00E9"}, {179, "\u2502"}, {205, "\u2550"}, {219, "\u2588"},
      {224, "\u03B1"}, {225, "\u00DF"}, {254, "\u25A0"}, {255, "\u00A0"},
  };
  for (const auto& [code, utf8] : glyphs) EXPECT_EQ(cp437ToUtf8(code), utf8) << code;
}

TEST(Cp437, TypedCharactersWithoutACodeOrPicturesOfControlCodesAreNone) {
  EXPECT_EQ(cp437FromUnicode(U'\u20AC'), std::nullopt);  // euro sign
  EXPECT_EQ(cp437FromUnicode(U'\u263A'), std::nullopt);  // the face shown for code 1
  EXPECT_EQ(cp437FromUnicode(U'\u03B2'), 0xE1);          // beta typed for the sharp s
}

TEST(Cp437, AsciiStandInsArePrintableAndKeepAscii) {
  for (int code = 0; code < 256; ++code) {
    const char c = cp437ToAscii(static_cast<std::uint8_t>(code));
    EXPECT_TRUE(c >= ' ' && c <= '~') << code;
    if (code >= 32 && code < 127) {
      EXPECT_EQ(c, code);
    }
  }
  EXPECT_EQ(cp437ToAscii(130), 'e');
  EXPECT_EQ(cp437ToAscii(196), '-');
  EXPECT_EQ(cp437ToAscii(186), '|');
  EXPECT_EQ(cp437ToAscii(219), '#');
}
}  // namespace
