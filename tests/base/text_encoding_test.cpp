#include "base/text_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {
using E = TextEncoding;

std::string times(const std::string& piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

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

/// The whole-source verdict on `bytes` taken in blocks of `block` bytes, then the end, as a
/// reading of lines takes them: no block after one that holds a byte 26.
TextEncoding wholeOf(const std::string& bytes, std::size_t block) {
  WholeSourceEncoding whole;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  for (std::size_t at = 0; at < bytes.size(); at += block) {
    const std::size_t size = std::min(block, bytes.size() - at);
    whole.take({data + at, size});
    if (std::memchr(data + at, 0x1A, size) != nullptr) break;
  }
  whole.finish();
  EXPECT_TRUE(whole.settled());
  return whole.encoding();
}

constexpr std::size_t blockSizes[] = {1, 2, 3, 5, 64 * 1024};

// A source that fits the first 64 KiB has the same encoding by both rules, however its
// blocks fall (a sequence cut between two of them included).
TEST(WholeSourceEncoding, AgreesWithTheFirstBytesWhereTheyAreTheWhole) {
  const std::string sources[] = {
      "", "plain ASCII\r\n", "Caf\xC3\xA9\n", "\xE4\xB8\xAD\xE6\x96\x87\n\xF0\x9F\x98\x80\n",
      "Caf\xE9\n", std::string("Caf\xC3\xA9\0", 6), "\xC0\x80", "\xE0\x9F\xBF", "\xE0\xA0\x80",
      "\xF0\x8F\xBF\xBF", "\xF0\x90\x80\x80", "\xED\xA0\x80", "\xED\x9F\xBF", "\xF4\x90\x80\x80",
      "\xF4\x8F\xBF\xBF", "\xF5\x80\x80\x80", "ok \xC3\xA9 then \xC3(", "ok \xC3\xA9 cut \xE4\xB8",
      "ok \xC3\xA9 cut \xF0", "ok \xC3\xA9\x1A\xFF\xFF", "ok\x1A\xC3\xA9", "\x80" "abc", "ab\xBF",
      "\xE4\xB8\xAD\xE4\xB8", "\xE4\xB8\xE4\xB8\xAD",
  };
  for (const std::string& source : sources) {
    for (const std::size_t block : blockSizes) {
      EXPECT_EQ(wholeOf(source, block), of(source))
          << testing::PrintToString(source) << " in blocks of " << block;
    }
  }
}

// Past the first 64 KiB the whole source counts: its first byte above 127 wherever it
// stands, and a zero byte or a malformed sequence wherever it stands.
TEST(WholeSourceEncoding, LooksAtEveryByteOfTheData) {
  const std::string lines = [] {
    std::string text;
    for (int i = 0; i < 7000; ++i) text += "ascii line\n";
    return text;
  }();
  const auto at = [](std::size_t offset, const std::string& bytes) {
    return std::string(offset, 'a') + bytes;
  };
  const std::size_t window = encodingWindow;
  const std::pair<std::string, TextEncoding> cases[] = {
      {lines + times("\xC3\xA9", 60), E::utf8},
      {at(window - 1, "\xC3\xA9"), E::utf8},
      {at(window, "\xC3\xA9"), E::utf8},
      {at(window + 1, "\xC3\xA9"), E::utf8},
      {at(1024 * 1024, "\xE4\xB8\xAD"), E::utf8},
      {at(1024 * 1024, ""), E::cp437},
      {"\xC3\xA9" + at(1024 * 1024, "\xFF"), E::cp437},
      {"\xC3\xA9" + at(1024 * 1024, "\xED\xA0\x80"), E::cp437},
      {"\xC3\xA9" + at(1024 * 1024, std::string(1, '\0')), E::cp437},
      {"\xC3\xA9" + at(1024 * 1024, "\x1A\xFF"), E::utf8},  // the data end at byte 26
  };
  for (const auto& [source, encoding] : cases) {
    for (const std::size_t block : {std::size_t{7}, std::size_t{64 * 1024}}) {
      EXPECT_EQ(wholeOf(source, block), encoding)
          << source.size() << " bytes in blocks of " << block;
    }
  }
}

TEST(WholeSourceEncoding, SettlesAtTheFirstMalformedByteOrTheEndOfTheData) {
  WholeSourceEncoding whole;
  const auto take = [&](const std::string& bytes) {
    whole.take({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  };
  take("Caf\xC3\xA9 and more");
  EXPECT_FALSE(whole.settled());
  EXPECT_EQ(whole.encoding(), E::utf8);  // so far
  take("then \xFF");
  EXPECT_TRUE(whole.settled());
  take("\xC3\xA9");  // nothing after it changes the verdict
  EXPECT_EQ(whole.encoding(), E::cp437);
}

// The first bytes settle the encoding only where nothing behind them can change it.
TEST(TextEncoding, FirstBytesSettleItOnlyWhereTheRestCannotCount) {
  const std::string filler(encodingWindow, 'a');
  const std::pair<std::string, bool> cases[] = {
      {"\xEF\xBB\xBFtext", true},       // the mark
      {"Caf\xE9\n", true},             // not UTF-8 whatever follows
      {std::string("a\0b", 3), true},  // a zero byte
      {"short\x1Arest", true},         // the data end here
      {"", false},                     // a short read may not be the whole source
      {"Caf\xC3\xA9\n", false},
      {"ok \xC3\xA9 cut \xE4\xB8", false},
      {filler, false},
      {filler + "\xFF", false},  // past the window
  };
  for (const auto& [bytes, settled] : cases) {
    EXPECT_EQ(encodingSettledBy({reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                 bytes.size()}),
              settled)
        << testing::PrintToString(bytes.substr(0, 40));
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
