// The screen model with UTF-8 text: a cluster to a cell, wide ones to two, the item rule in
// columns, halves of wide clusters overwritten, what shows as U+FFFD.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>

#include "console/screen.h"
#include "tests/console/screen_text.h"

namespace {

using Rows = std::map<int, std::string>;  // the rows that are not blank, by number

std::string times(int count, const std::string& piece) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

const std::string eAcute = "\xC3\xA9";            // é, two bytes, one column
const std::string eCombining = "e\xCC\x81";       // e and U+0301: one cluster
const std::string han = "\xE4\xB8\xAD";           // 中, wide
const std::string wen = "\xE6\x96\x87";           // 文, wide
const std::string zi = "\xE5\xAD\x97";            // 字, wide
const std::string grin = "\xF0\x9F\x98\x80";      // 😀, wide
const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";  // man, ZWJ, woman
const std::string replacement = "\xEF\xBF\xBD";   // U+FFFD
const std::string lightSkinUp = "\xE2\x98\x9D\xF0\x9F\x8F\xBB";         // ☝ + skin tone
const std::string runner = "\xE2\x9B\xB9\xE2\x80\x8D\xE2\x99\x80";   // ⛹ ZWJ ♀
const std::string heart = "\xE2\x9D\xA4\xEF\xB8\x8F";                  // ❤ + VS16

struct Utf8Case {
  const char* name;
  std::function<void(Screen&)> act;
  Rows rows;
  int row;
  int column;
};

void PrintTo(const Utf8Case& c, std::ostream* os) {
  *os << c.name;
}

class Utf8Screen : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Screen, LeavesTheRowsAndCursor) {
  Screen screen;
  GetParam().act(screen);
  for (int row = 1; row <= Screen::rows; ++row) {
    const auto expected = GetParam().rows.find(row);
    EXPECT_EQ(shownRowText(screen, row), expected == GetParam().rows.end() ? "" : expected->second)
        << "row " << row;
  }
  EXPECT_EQ(screen.row(), Row(GetParam().row));
  EXPECT_EQ(screen.column(), Column(GetParam().column));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Screen,
    testing::Values(
        Utf8Case{"TwoByteCharactersTakeOneColumnEach",
                 [](Screen& s) { s.writeUtf8Text(times(80, eAcute)); },
                 {{1, times(80, eAcute)}}, 1, 81},
        Utf8Case{"WideCharactersTakeTwoCells",
                 [](Screen& s) { s.writeUtf8Text(han + wen + "x"); }, {{1, han + wen + "x"}}, 1, 6},
        Utf8Case{"WideCharacterThatWouldStartInColumn80EndsTheRowFirst",
                 [](Screen& s) { s.writeUtf8Text(std::string(79, 'x') + han + "y"); },
                 {{1, std::string(79, 'x')}, {2, han + "y"}}, 2, 4},
        Utf8Case{"WideCharacterEndingInColumn80LeavesThePendingWrap",
                 [](Screen& s) {
                   s.writeUtf8Text(std::string(78, 'x') + grin);
                   s.endLine();
                   s.writeUtf8Text(eAcute);
                 },
                 {{1, std::string(78, 'x') + grin}, {2, eAcute}}, 2, 2},
        Utf8Case{"ItemRuleCountsColumnsNotBytes",
                 [](Screen& s) {
                   s.moveCursor(Row(1), Column(75));
                   s.writeUtf8Text(times(6, eAcute));  // 12 bytes, 6 columns: fits
                   s.moveCursor(Row(2), Column(75));
                   s.writeUtf8Text(times(3, han));  // 6 columns: fits
                   s.moveCursor(Row(3), Column(76));
                   s.writeUtf8Text(times(3, han));  // 75 + 6 > 80
                 },
                 {{1, at(75, times(6, eAcute))}, {2, at(75, times(3, han))}, {4, times(3, han)}},
                 4, 7},
        Utf8Case{"CombiningMarkStaysWithItsLetterAcrossAWrap",
                 [](Screen& s) { s.writeUtf8Text(std::string(80, 'x') + eCombining + "z"); },
                 {{1, std::string(80, 'x')}, {2, eCombining + "z"}}, 2, 3},
        Utf8Case{"CombiningMarkInColumn80StaysOnTheRow",
                 [](Screen& s) { s.writeUtf8Text(std::string(79, 'x') + eCombining); },
                 {{1, std::string(79, 'x') + eCombining}}, 1, 81},
        Utf8Case{"GlyphOverTheRightHalfBlanksTheLeft",
                 [](Screen& s) {
                   s.writeUtf8Text(han + wen);
                   s.moveCursor(Row(1), Column(2));
                   s.writeText("x");
                 },
                 {{1, " x" + wen}}, 1, 3},
        Utf8Case{"ClusterOverTheLeftHalfBlanksTheRight",
                 [](Screen& s) {
                   s.writeUtf8Text(han + wen + "!");
                   s.moveCursor(Row(1), Column(3));
                   s.writeUtf8Text(eAcute);
                 },
                 {{1, han + eAcute + " !"}}, 1, 4},
        Utf8Case{"WideClusterAcrossTwoHalvesBlanksBothOthers",
                 [](Screen& s) {
                   s.writeUtf8Text(han + wen + "!");
                   s.moveCursor(Row(1), Column(2));
                   s.writeUtf8Text(zi);
                 },
                 {{1, " " + zi + " !"}}, 1, 4},
        Utf8Case{"TabAndCursorMovesOverHalvesBlankThem",
                 [](Screen& s) {
                   s.writeUtf8Text(times(5, han));
                   s.moveCursor(Row(1), Column(1));
                   s.writeText("\x1c\t");  // cursor right into the first, a tab to column 9
                 },
                 {{1, "        " + han}}, 1, 9},
        Utf8Case{"ControlCodesKeepTheirEffects",
                 [](Screen& s) { s.writeUtf8Text(eAcute + "\r" + han + "\ta\x01"); },
                 {{1, eAcute}, {2, han + "      a\xE2\x98\xBA"}}, 2, 11},
        Utf8Case{"FormatAndControlCharactersShowAsReplacement",
                 [](Screen& s) {
                   // U+202E, U+2066, U+200B, U+00AD, C1 U+0085, an invalid byte, U+2028
                   s.writeUtf8Text("a\xE2\x80\xAE" "b\xE2\x81\xA6" "c\xE2\x80\x8B"
                                   "d\xC2\xAD" "e\xC2\x85" "f\xFF" "g\xE2\x80\xA8");
                 },
                 {{1, "a" + replacement + "b" + replacement + "c" + replacement + "d" +
                          replacement + "e" + replacement + "f" + replacement + "g" +
                          replacement}},
                 1, 15},
        Utf8Case{"JoinerInsideAnEmojiStaysAndTheClusterIsWide",
                 [](Screen& s) { s.writeUtf8Text(family + "x"); }, {{1, family + "x"}}, 1, 4},
        Utf8Case{"EmojiSequencesOnANarrowBaseTakeTwoCells",
                 [](Screen& s) {
                   // ☝ with a skin tone at 74 and 75, ⛹ ZWJ ♀ at 76 and 77, ❤ U+FE0F at 78
                   // and 79: the cluster after each stands in its own cell.
                   s.moveCursor(Row(1), Column(74));
                   s.writeUtf8Text(lightSkinUp + runner + heart + "x");
                 },
                 {{1, at(74, lightSkinUp + runner + heart + "x")}}, 1, 81},
        Utf8Case{"JoinerAfterALetterIsLeftOut",
                 [](Screen& s) { s.writeUtf8Text("a\xE2\x80\x8C" "b"); }, {{1, "ab"}}, 1, 3},
        Utf8Case{"MarkWithoutALetterStandsOnASpace",
                 [](Screen& s) { s.writeUtf8Text("\x01\xCC\x81"); },
                 {{1, "\xE2\x98\xBA \xCC\x81"}}, 1, 3},
        Utf8Case{"ClustersScrollWithTheirRow",
                 [](Screen& s) {
                   s.moveCursor(Row(24), Column(1));
                   s.writeUtf8Text(han + eAcute);
                   s.endLine();
                 },
                 {{23, han + eAcute}}, 24, 1},
        Utf8Case{"ClearingLeavesNoCluster",
                 [](Screen& s) {
                   s.writeUtf8Text(han + eAcute);
                   s.writeText("\x0c");  // form feed: rows 1 to 24 cleared
                   s.writeText("ab");
                 },
                 {{1, "ab"}}, 1, 3},
        Utf8Case{"AsciiTextIsWrittenAsWithWriteText",
                 [](Screen& s) {
                   s.moveCursor(Row(1), Column(78));
                   s.writeUtf8Text("abc\x7f");
                 },
                 {{2, "abc\xE2\x8C\x82"}}, 2, 5}));

// A cell that once held a cluster and then a glyph holds only the glyph: part, text, and
// the count that keeps the fast ways free of cluster work.
TEST(Utf8Screen, GlyphsOverClustersLeaveNoClusterBehind) {
  Screen screen;
  screen.writeUtf8Text(times(40, han));
  EXPECT_TRUE(screen.rowHasClusters(Row(1)));
  screen.moveCursor(Row(1), Column(1));
  screen.writeText(std::string(80, 'g'));
  EXPECT_FALSE(screen.rowHasClusters(Row(1)));
  EXPECT_EQ(shownRowText(screen, 1), std::string(80, 'g'));
  EXPECT_EQ(screen.clusterText(Row(1), Column(1)), "");
}

struct RowsCase {
  std::string text;
  std::size_t rows;
};

TEST(Utf8Screen, RowsOfCountsColumnsAndWideClustersAtTheRowEnd) {
  const RowsCase cases[] = {
      {"", 1},
      {times(80, eAcute), 1},
      {times(81, eAcute), 2},
      {times(40, han), 1},
      {times(41, han), 2},
      {std::string(78, 'x') + han, 1},
      {std::string(79, 'x') + han, 2},           // the wide one goes to the next row
      {"x" + times(40, han), 2},                  // so does the last one of these
      {times(80, "\xE2\x80\xAE"), 1},             // each shows as U+FFFD, one column
      {eAcute + "\x01\x1b", 1},                   // glyphs of control codes
      {eAcute + "\r", 0},                         // a code that acts on the screen
      {eAcute + "\t", 0},
      {std::string(81, 'x'), 2},
  };
  for (const RowsCase& c : cases) {
    EXPECT_EQ(Screen::rowsOfUtf8(c.text), c.rows) << c.text;
  }
}

// rowsOfUtf8 against what writeUtf8Text does from column 1, for random mixes of the kinds of
// cluster: the echo's row count and the screen never disagree.
TEST(Utf8Screen, RowsOfMatchesTheRowsWritten) {
  const std::string pieces[] = {"a",    " ",   eAcute, eCombining, han,  grin, family,
                                "\xE2\x80\xAE", "\xFF", "\xCC\x81", "\x01", "\xF0\x9F\x87\xAB"};
  std::mt19937 random(20261225);
  for (int round = 0; round < 500; ++round) {
    std::string text;
    const int count = static_cast<int>(random() % 300);
    for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    Screen screen;
    screen.writeUtf8Text(text);
    screen.endLine();
    ASSERT_EQ(Screen::rowsOfUtf8(text), static_cast<std::size_t>(screen.row().value - 1))
        << "round " << round;
    for (int row = 1; row <= Screen::rows; ++row) shownRowText(screen, row);  // halves whole
  }
}

}  // namespace
