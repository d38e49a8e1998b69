#include "base/host_encoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct Crossing {
  const char* codeset;
  std::string host;   ///< a name as the host writes it
  std::string cp437;  ///< the same name on the screen
};

// Names that cross both ways unchanged.
TEST(HostEncoding, NamesCrossBothWays) {
  const Crossing cases[] = {
      {"UTF-8", "caf\xC3\xA9.txt", "caf\x82.txt"},
      {"UTF-8", "\xC3\x9C" "BER \xE2\x96\x91", "\x9A" "BER \xB0"},  // Ü and a light shade
      {"UTF-8", "plain ascii \x7F\x01", "plain ascii \x7F\x01"},
      {"ISO-8859-1", "caf\xE9.txt", "caf\x82.txt"},
      {"ANSI_X3.4-1968", "caf\xC3\xA9", "caf\xC3\xA9"},  // the C locale: bytes as they are
  };
  for (const Crossing& c : cases) {
    const HostEncoding encoding(c.codeset);
    EXPECT_EQ(encoding.toCp437(c.host), c.cp437) << c.codeset << " " << c.host;
    EXPECT_EQ(encoding.fromCp437(c.cp437), c.host) << c.codeset << " " << c.host;
  }
}

// What one side cannot write becomes "?", and a reader goes on after it.
TEST(HostEncoding, WhatHasNoCounterpartBecomesAQuestionMark) {
  const HostEncoding utf8("UTF-8");
  EXPECT_EQ(utf8.toCp437("\xE2\x82\xAC 5"), "? 5");            // the euro sign
  EXPECT_EQ(utf8.toCp437("\xE4\xB8\xAD."), "?.");              // a CJK character
  EXPECT_EQ(utf8.toCp437("a\xC3" "b"), "a?b");                 // a lead byte cut short
  EXPECT_EQ(utf8.toCp437("\xC0\xAF" "x"), "??x");              // an over-long slash
  EXPECT_EQ(utf8.toCp437("\xED\xA0\x80"), "???");              // a surrogate
  const HostEncoding latin1("ISO-8859-1");
  EXPECT_EQ(latin1.fromCp437("\xC4\xC4 x"), "?? x");           // box drawing has no Latin-1
}

// UTF-8 text in the host's set (a screen's clusters on a terminal of that set), or nothing
// where the set lacks a character of it.
TEST(HostEncoding, Utf8TextCrossesWhereTheSetHasItsCharacters) {
  const struct {
    const char* codeset;
    std::string utf8;
    std::optional<std::string> host;
  } cases[] = {
      {"UTF-8", "\xE4\xB8\xAD", "\xE4\xB8\xAD"},
      {"ISO-8859-1", "\xC3\xA9", "\xE9"},
      {"ISO-8859-1", "e\xCC\x81", std::nullopt},  // Latin-1 has no combining accent
      {"ISO-8859-1", "\xE4\xB8\xAD", std::nullopt},
      {"ISO-8859-1", "\xEF\xBF\xBD", std::nullopt},
      {"ISO-8859-1", "ascii", "ascii"},
      {"ANSI_X3.4-1968", "\xC3\xA9", std::nullopt},
      {"ANSI_X3.4-1968", "a", "a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HostEncoding(c.codeset).fromUtf8(c.utf8), c.host) << c.codeset << " " << c.utf8;
  }
}

TEST(HostEncoding, FirstCharacterTellsItsLengthAndCode) {
  const HostEncoding utf8("UTF-8");
  const HostCharacter e = utf8.firstCharacter("\xC3\xA9rest");
  EXPECT_EQ(e.code, std::uint8_t{0x82});
  EXPECT_EQ(e.length, 2U);
  const HostCharacter euro = utf8.firstCharacter("\xE2\x82\xAC");
  EXPECT_FALSE(euro.code.has_value());
  EXPECT_EQ(euro.length, 3U);
  EXPECT_TRUE(HostEncoding("UTF-8").isUtf8());
  EXPECT_FALSE(HostEncoding("ANSI_X3.4-1968").isUtf8());
  EXPECT_EQ(HostEncoding("ANSI_X3.4-1968").firstCharacter("\x82").code, std::uint8_t{0x82});
}

}  // namespace
