#include "base/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using E = TextEncoding;

TextEncoding of(const std::string& bytes) {
  return encodingOf({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

TEST(TextEncoding, ChosenFromTheFirstBytes) {
  const std::pair<std::string, TextEncoding> cases[] = {
      {"", E::cp437},
      {"plain ASCII\r\nonly\r\n", E::cp437},
      {"Caf\xC3\xA9\n", E::utf8},
      {"\xE4\xB8\xAD\xE6\x96\x87\n\xF0\x9F\x98\x80\n", E::utf8},
      {"\xEF\xBB\xBF", E::utf8},                    // the mark alone
      {"\xEF\xBB\xBFline\r\n", E::utf8},            // the mark with DOS line ends
      {"\xEF\xBB\xBFzero\0byte", E::utf8},          // the mark decides first
      {"Caf\xE9\n", E::cp437},                      // Latin-1
      {"\xC9\xCD\xBB box \xBA\n", E::cp437},        // code page 437 frames
      {"\x82t\x82\n", E::cp437},                    // code page 437 é
      {std::string("Caf\xC3\xA9\0", 6), E::cp437},  // a zero byte
      {"\xC0\x80", E::cp437},                       // overlong
      {"\xE0\x9F\xBF", E::cp437},                   // overlong 3-byte
      {"\xF0\x8F\xBF\xBF", E::cp437},               // overlong 4-byte
      {"\xED\xA0\x80", E::cp437},                   // surrogate
      {"\xF4\x90\x80\x80", E::cp437},               // past U+10FFFF
      {"\xF5\x80\x80\x80", E::cp437},
      {"ok \xC3\xA9 then \xC3(", E::cp437},   // a cut sequence inside the data
      {"ok \xC3\xA9 cut \xE4\xB8", E::utf8},  // cut by the end of the bytes
      {"ok \xC3\xA9 cut \xF0", E::utf8},
      {"ok \xC3\xA9\x1A\xFF\xFF", E::utf8},  // nothing after byte 26 counts
      {"ok\x1A\xC3\xA9", E::cp437},
  };
  for (const auto& [bytes, encoding] : cases) {
    EXPECT_EQ(of(bytes), encoding) << testing::PrintToString(bytes);
  }
}

TEST(TextEncoding, OnlyTheFirst64KiBCount) {
  const std::string filler(encodingWindow - 2, 'a');
  // é as the window's last two bytes, then bytes that are not UTF-8.
  EXPECT_EQ(of(filler + "\xC3\xA9\xFF"), E::utf8);
  // é one byte later: cut by the window, well-formed so far.
  EXPECT_EQ(of(filler + "a\xC3\xA9\xFF"), E::utf8);
  // é just outside the window: nothing at or above 128 inside it.
  EXPECT_EQ(of(filler + "aa\xC3\xA9"), E::cp437);
  // A zero byte just outside does not count; just inside it does.
  EXPECT_EQ(of(filler + "\xC3\xA9" + std::string(1, '\0')), E::utf8);
  EXPECT_EQ(of(filler + std::string(1, '\0') + "\xC3\xA9"), E::cp437);
}

TEST(TextEncoding, GivenChoicesOverrideTheBytes) {
  const std::string cafe = "Caf\xC3\xA9";
  const std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(cafe.data()),
                                            cafe.size()};
  EXPECT_EQ(encodingFor(EncodingChoice::automatic, bytes), E::utf8);
  EXPECT_EQ(encodingFor(EncodingChoice::cp437, bytes), E::cp437);
  EXPECT_EQ(encodingFor(EncodingChoice::utf8, {}), E::utf8);
}
}  // namespace
