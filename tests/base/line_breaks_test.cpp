#include "base/line_breaks.h"

#include "base/unicode_plane.h"

#include <gtest/gtest.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {
/// `c` in UTF-8 (no surrogate).
std::string utf8(char32_t c) {
  char bytes[U8_MAX_LENGTH];
  std::size_t length = 0;
  U8_APPEND_UNSAFE(bytes, length, c);
  return std::string(bytes, length);
}

/// One line of Unicode's test file: the text, the offsets where it may be broken (its end
/// included), and where each character begins.
struct Sample {
  std::string text;
  std::vector<std::size_t> breaks;
  std::vector<std::size_t> starts;
  std::string line;
};

/// The samples of LineBreakTest.txt as Debian's unicode-data installs it.
std::vector<Sample> readSamples() {
  std::ifstream file("/usr/share/unicode/auxiliary/LineBreakTest.txt");
  std::vector<Sample> samples;
  std::string line;
  while (std::getline(file, line)) {
    const std::string body = line.substr(0, line.find('#'));
    if (body.find_first_not_of(" \t") == std::string::npos) continue;
    std::istringstream fields(body);
    Sample sample;
    sample.line = line;
    std::string field;
    while (fields >> field) {
      if (field == "\xC3\xB7") {  // ÷
        if (!sample.text.empty()) sample.breaks.push_back(sample.text.size());
      } else if (field != "\xC3\x97") {  // ×
        sample.starts.push_back(sample.text.size());
        sample.text += utf8(static_cast<char32_t>(std::stoul(field, nullptr, 16)));
      }
    }
    samples.push_back(std::move(sample));
  }
  return samples;
}

/// Whether the opportunity before `at` of `text` is one that ICU's rules take away ahead of
/// the version of the test file: after a hyphen that begins the text (so that "-5" and "-x"
/// stay whole), and between a comma or full stop and a digit (".35"). A combining mark on the
/// character before counts with it.
bool icuKeepsTogether(const std::string& text, std::size_t at) {
  std::string before = text.substr(0, at);
  constexpr std::string_view diaeresis = "\xCC\x88";
  while (before.size() > diaeresis.size() && before.ends_with(diaeresis)) {
    before.resize(before.size() - diaeresis.size());
  }
  const char c = before.back();
  const bool digitNext = at < text.size() && text[at] >= '0' && text[at] <= '9';
  return (c == '-' && before.size() == 1) || ((c == ',' || c == '.') && digitNext);
}

/// Whether the opportunity before `at` of `text` is one that ICU's rules add: between a space
/// and a full stop or comma that a digit follows (" .35" begins a number).
bool icuBreaksBeforeNumber(const std::string& text, std::size_t at) {
  const bool point = at + 1 < text.size() && (text[at] == '.' || text[at] == ',');
  return at > 0 && text[at - 1] == ' ' && point && text[at + 1] >= '0' && text[at + 1] <= '9';
}

TEST(LineBreaks, EverySampleOfUnicodesTestBreaksWhereTheTestSays) {
  const std::vector<Sample> samples = readSamples();
  ASSERT_GT(samples.size(), 7000u) << "LineBreakTest.txt (Debian's unicode-data) is missing";
  int differing = 0;
  int keptTogether = 0;
  for (const Sample& s : samples) {
    const std::vector<std::size_t> got = line_breaks::opportunities(s.text);
    if (got == s.breaks) continue;
    // Only where ICU's rules refine those of the file's version.
    std::vector<std::size_t> missing;
    std::vector<std::size_t> added;
    std::ranges::set_difference(s.breaks, got, std::back_inserter(missing));
    std::ranges::set_difference(got, s.breaks, std::back_inserter(added));
    const bool refinements =
        std::ranges::all_of(missing, [&](std::size_t at) { return icuKeepsTogether(s.text, at); }) &&
        std::ranges::all_of(added, [&](std::size_t at) { return icuBreaksBeforeNumber(s.text, at); });
    if (refinements) {
      ++keptTogether;
    } else if (++differing <= 5) {
      ADD_FAILURE() << s.line;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_LT(keptTogether, 50);  // a handful of samples, not a rule of its own gone astray
}

TEST(LineBreaks, TheLastOpportunityInARangeIsTheLastOfAllOfThemThere) {
  // Every range of character starts of every sample: the one ask the layout makes, against
  // the opportunities the same iterator lists whole.
  int differing = 0;
  for (const Sample& s : readSamples()) {
    const std::vector<std::size_t> all = line_breaks::opportunities(s.text);
    for (std::size_t from = 1; from < s.starts.size(); ++from) {
      for (std::size_t to = from; to < s.starts.size(); ++to) {
        std::size_t expected = std::string::npos;
        for (std::size_t b : all) {
          if (b >= s.starts[from] && b <= s.starts[to]) expected = b;
        }
        const std::size_t got = line_breaks::lastOpportunity(s.text, s.starts[from], s.starts[to]);
        if (got != expected && ++differing <= 5) {
          ADD_FAILURE() << s.line << " from " << from << " to " << to;
        }
      }
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST(LineBreaks, WhereTheTableTellsTheLibrarySaysTheSameWhateverStandsAround) {
  // The layout takes these places as the first plane's table tells them, without asking the
  // library: a break between two ideographs, and after a character that never begins a line
  // before an ideograph; none before such a character after one of three bytes that is no
  // space. Every character the table marks, after and before what may bind.
  namespace up = unicode_plane;
  const std::string han = utf8(U'\u4E2D');
  const std::string before[] = {"", "(", "\xE3\x80\x8C ", "a", "1", "$", " ", "\xE2\x80\x8B"};
  const std::string after[] = {"", ")", "\xE3\x80\x82", "%", "\xE3\x83\xBC", "\xCC\x81"};
  // Characters of three bytes, no space, that stand before the place: of many break classes.
  const std::string threeByte[] = {han, "\xE3\x81\x82", "\xE3\x80\x8C", "\xE3\x80\x8D",
                                   "\xE3\x83\xBC", "\xEF\xBC\xA1", "\xE2\x80\xBB",
                                   "\xE2\x80\x94", "\xEA\xB0\x80", "\xE2\x82\xAC"};
  int differing = 0;
  const auto expect = [&](const std::string& first, const std::string& second, bool allowed) {
    for (const std::string& b : before) {
      for (const std::string& a : after) {
        const std::string text = b + first + second + a;
        const std::vector<std::size_t> all = line_breaks::opportunities(text);
        const bool found = std::ranges::find(all, b.size() + first.size()) != all.end();
        if (found != allowed && ++differing <= 5) ADD_FAILURE() << text << " " << allowed;
      }
    }
  };
  int ideographs = 0;
  int closing = 0;
  for (char32_t c = 0x80; c < 0x10000; ++c) {
    const std::uint8_t entry = up::entries[c];
    const std::string character = utf8(c);
    if ((entry & up::ideographicBit) != 0) {
      ++ideographs;
      expect(character, han, true);
      expect(han, character, true);
    }
    if ((entry & up::closingBit) != 0) {
      ++closing;
      expect(character, han, true);
      for (const std::string& first : threeByte) expect(first, character, false);
    }
  }
  EXPECT_GT(ideographs, 20000);  // Han, kana, fullwidth forms: the table has them
  EXPECT_GT(closing, 100);       // closing brackets, full stops, small kana
  EXPECT_EQ(differing, 0);
}

TEST(LineBreaks, BytesThatAreNoCharacterAndEmptyText) {
  EXPECT_TRUE(line_breaks::opportunities("").empty());
  // An invalid byte counts as U+FFFD (a break class of letters): no break inside "a\xFF" + "b".
  EXPECT_EQ(line_breaks::opportunities("a\xFF" "b"), std::vector<std::size_t>{3});
  EXPECT_EQ(line_breaks::lastOpportunity("ab", 1, 2), 2u);  // the end
}
}  // namespace
