// The screen of a UTF-8 file on a real terminal: a cluster to a cell, wide ones to two and to
// the next row from column 80, marks with their letters across a wrap, U+FFFD for what a
// terminal must never get (and never gets), and "?" where the locale's set has no character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/run_steps.h"

namespace e2e {
namespace {

using namespace run;

const std::string han = "\xE4\xB8\xAD";                                        // 中
const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";    // man ZWJ woman
const std::string replacement = "\xEF\xBF\xBD";

/// The source lines, with CR LF.
const std::vector<std::string> sourceLines = {
    "Caf\xC3\xA9 au lait, " + han + "\xE6\x96\x87 and \xF0\x9F\x98\x80 done",
    std::string(79, 'x') + han + "end",      // the wide one would start in column 80
    std::string(80, 'y') + "e\xCC\x81z",     // a combining mark right after the wrap
    // U+202E and U+202C, C1 U+0085, U+200B, then a family joined by ZWJ, which a terminal
    // may measure otherwise than the program does
    "bidi \xE2\x80\xAEreversed\xE2\x80\xAC, c1 \xC2\x85 here, zwsp \xE2\x80\x8B, family " +
        family + " ok",
};

/// The screen of a run on the UTF-8 source, with margin 1, while the quit question waits;
/// the session, to look at.
void runToTheEnd(PtySession& s) {
  answerDialog(s, Dialog{});
  answer(s, confirmQuestion, "y");
  answer(s, marginQuestion, "1");
  waitForQuestion(s, quitQuestion);
}

/// Every code point of the program's output, which must be well-formed UTF-8.
std::vector<char32_t> codePointsOf(const std::string& bytes) {
  std::vector<char32_t> points;
  for (std::size_t at = 0; at < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[at]);
    const std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    if ((b >= 0x80 && b < 0xC2) || b > 0xF4 || at + n > bytes.size()) {
      ADD_FAILURE() << "not UTF-8 at byte " << at;
      return points;
    }
    char32_t c = n == 1 ? b : b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) c = c << 6 | (static_cast<unsigned char>(bytes[at + k]) & 0x3F);
    points.push_back(c);
    at += n;
  }
  return points;
}

TEST(Utf8Screen, ShowsClustersInTheirColumnsAndSendsNoControlOrFormatCharacter) {
  TempDir dir;
  dir.write("memo.txt", crlfLines(sourceLines));
  PtySession s(vuzovirazIn(dir));
  runToTheEnd(s);

  EXPECT_TRUE(s.screenContains(sourceLines[0])) << s.screenText();
  const int wide = rowReading(s, std::string(79, 'x'));
  ASSERT_GT(wide, 0) << s.screenText();
  EXPECT_EQ(s.rowText(wide + 1), han + "end");
  const int marked = rowReading(s, std::string(80, 'y'));
  ASSERT_GT(marked, 0) << s.screenText();
  EXPECT_EQ(s.rowText(marked + 1), "e\xCC\x81z");

  const int bidi = wide + 5;  // below the report and both rows of line 3
  const std::string shown = "bidi " + replacement + "reversed" + replacement + ", c1 " +
                            replacement + " here, zwsp " + replacement + ", family ";
  EXPECT_EQ(s.rowText(bidi).substr(0, shown.size()), shown) << s.screenText();
  // "ok" stands where the program put it: 43 columns, the family in 44 and 45, a space.
  EXPECT_EQ(s.cell(bidi, 47).glyph, "o");
  EXPECT_EQ(s.cell(bidi, 48).glyph, "k");

  int joiners = 0;
  for (const char32_t c : codePointsOf(s.output())) {
    const bool c1 = c >= 0x80 && c <= 0x9F;
    const bool bidiControl = (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    EXPECT_FALSE(c1 || bidiControl || c == 0x200B) << std::hex << int(c);
    if (c == 0x200D) ++joiners;
  }
  EXPECT_EQ(joiners, 1);  // the family's own
  EXPECT_EQ(quit(s), 0);
}

// A line of 2,000 leading jamo is one cluster of two columns here and 4,000 on a terminal
// that draws them one by one: it shows as U+FFFD, the rows around it stay where the program
// put them, and the destination gets the line whole.
TEST(Utf8Screen, AClusterWiderOnTheTerminalThanItsCellsShowsAsAReplacementCharacter) {
  std::string jamo;
  for (int i = 0; i < 2000; ++i) jamo += "\xE1\x84\x80";  // U+1100
  const std::vector<std::string> lines = {"before", "a" + jamo + "b", "after"};
  TempDir dir;
  dir.write("memo.txt", crlfLines(lines));
  PtySession s(vuzovirazIn(dir));
  runToTheEnd(s);
  const int before = rowReading(s, "before");
  ASSERT_GT(before, 0) << s.screenText();
  EXPECT_EQ(s.rowText(before + 1), "a" + replacement + "b") << s.screenText();
  EXPECT_EQ(s.rowText(before + 2), "after") << s.screenText();
  for (const char32_t c : codePointsOf(s.output())) ASSERT_NE(c, 0x1100);
  EXPECT_EQ(quit(s), 0);
  EXPECT_EQ(dir.read("memo.kvp"), crlfLines(lines));
}

TEST(Utf8Screen, EmojiSequencesOnANarrowBaseTakeTwoCellsAndTheBreakGoesBetweenThem) {
  // ☝ with a skin tone at columns 74 and 75, ⛹ ZWJ ♀ at 76 and 77: "ok" after them in 78
  // and 79, and the line broken between the two without marks.
  const std::string lightSkinUp = "\xE2\x98\x9D\xF0\x9F\x8F\xBB";
  const std::string runner = "\xE2\x9B\xB9\xE2\x80\x8D\xE2\x99\x80";
  const std::string line = std::string(73, 'x') + lightSkinUp + runner + "ok";
  TempDir dir;
  dir.write("memo.txt", crlfLines({line}));
  PtySession s(vuzovirazIn(dir));
  runToTheEnd(s);
  EXPECT_TRUE(s.screenContains("Line 1 - wrapped")) << s.screenText();
  int row = 1;
  while (row < s.rows() && !s.rowText(row).starts_with(std::string(73, 'x'))) ++row;
  ASSERT_LT(row, s.rows()) << s.screenText();
  EXPECT_EQ(s.cell(row, 78).glyph, "o") << s.rowText(row);
  EXPECT_EQ(s.cell(row, 79).glyph, "k") << s.rowText(row);
  EXPECT_EQ(quit(s), 0);
  EXPECT_EQ(dir.read("memo.kvp"),
            crlfLines({std::string(73, 'x') + lightSkinUp, "  " + runner + "ok"}));
}

// In the C locale the terminal gets ASCII only: each column of a cluster shows "?", the
// source is still read as UTF-8 and written back as it was.
TEST(Utf8Screen, InTheCLocaleEachColumnOfAClusterShowsAQuestionMark) {
  TempDir dir;
  dir.write("memo.txt", crlfLines({sourceLines[0]}));
  PtyOptions options = vuzovirazIn(dir);
  options.environment["LANG"] = "C";
  options.utf8 = false;
  PtySession s(options);
  runToTheEnd(s);
  EXPECT_TRUE(s.screenContains("Caf? au lait, ???? and ?? done")) << s.screenText();
  for (const char c : s.output()) ASSERT_LT(static_cast<unsigned char>(c), 0x80);
  EXPECT_EQ(quit(s), 0);
  EXPECT_EQ(dir.read("memo.kvp"), crlfLines({sourceLines[0]}));
}

}  // namespace
}  // namespace e2e
