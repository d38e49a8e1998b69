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

TEST(LineBreaks, BetweenTwoIdeographsABreakIsAllowedWhateverStandsAround) {
  // The layout takes such a place without asking the library: every character of the first
  // plane that the table marks, on either side of 中, after and before what may bind.
  const std::string han = utf8(U'\u4E2D');
  const std::string before[] = {"", "(", "\xE3\x80\x8C ", "a", "1", "$", " ", "\xE2\x80\x8B"};
  const std::string after[] = {"", ")", "\xE3\x80\x82", "%", "\xE3\x83\xBC", "\xCC\x81"};
  int marked = 0;
  int differing = 0;
  for (char32_t c = 0x80; c < 0x10000; ++c) {
    if ((unicode_plane::entries[c] & unicode_plane::ideographicBit) == 0) continue;
    ++marked;
    const std::string ideograph = utf8(c);
    for (const std::string& b : before) {
      for (const std::string& a : after) {
        for (const std::string& pair : {ideograph + han, han + ideograph}) {
          const std::string text = b + pair + a;
          const std::vector<std::size_t> all = line_breaks::opportunities(text);
          const std::size_t at = b.size() + 3;
          if (std::ranges::find(all, at) == all.end() && ++differing <= 5) {
            ADD_FAILURE() << std::hex << "U+" << unsigned(c) << " in " << text;
          }
        }
      }
    }
  }
  EXPECT_GT(marked, 20000);  // Han, kana, fullwidth forms: the table has them
  EXPECT_EQ(differing, 0);
}

TEST(LineBreaks, BytesThatAreNoCharacterAndEmptyText) {
  EXPECT_TRUE(line_breaks::opportunities("").empty());
  // An invalid byte counts as U+FFFD (a break class of letters): no break inside "a\xFF" + "b".
  EXPECT_EQ(line_breaks::opportunities("a\xFF" "b"), std::vector<std::size_t>{3});
  EXPECT_EQ(line_breaks::lastOpportunity("ab", 1, 2), 2u);  // the end
}
}  // namespace
