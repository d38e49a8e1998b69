/*
 * Drives Screen with text, numbers, cursor codes, colours and scrolls, and compares what is left
 * with expected rows, cursor, cells and counters. Two tables of cases, one for output and one for
 * single cursor codes, each build a new Screen, act on it and read it back, so no case depends on
 * another. Rows are compared without their trailing spaces, which is why the cursor and single
 * cells are checked separately. The later tests set two ways to the same result against each
 * other: putText against putCharacter, and RowFill's runs against single placements.
 */
#include "console/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>

#include "base/run_error.h"
#include "tests/console/screen_text.h"

namespace {

using Rows = std::map<int, std::string>;  // the rows that are not blank, by number

/// Every row not named in `rows` must be blank.
void expectScreen(const Screen& screen, const Rows& rows) {
  // Row 25 is included, so text that strays onto it fails a case too. Spaces at the end of a row
  // cannot be told from a blank row here.
  for (int row = 1; row <= Screen::rows; ++row) {
    const auto expected = rows.find(row);
    EXPECT_EQ(rowText(screen, row), expected == rows.end() ? "" : expected->second)
        << "row " << row;
  }
}

// The count must not be negative, since the cast would turn it into a huge length.
std::string repeat(char c, int count) {
  return std::string(static_cast<std::size_t>(count), c);
}

// One action on a new screen and the state it must leave. The name becomes part of the test's
// name, so it must be unique and made of letters and digits.
struct LayoutCase {
  const char* name;
  std::function<void(Screen&)> act;
  Rows rows;
  int row;
  // Compared with column(), which reads 81 while a wrap is pending: column 80 is filled and the
  // cursor has not yet left the row.
  int column;
};

// GoogleTest finds this by argument-dependent lookup and prints the name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

class ScreenLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(ScreenLayout, LeavesTheRowsAndCursor) {
  Screen screen;
  GetParam().act(screen);
  expectScreen(screen, GetParam().rows);
  EXPECT_EQ(screen.row(), Row(GetParam().row));
  EXPECT_EQ(screen.column(), Column(GetParam().column));
}

// The last character differs from the rest, so a test can tell whether column 80 was kept, lost or
// overwritten.
const std::string eighty = repeat('a', 79) + "z";

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenLayout,
    testing::Values(
        LayoutCase{"EightyCharactersThenEndLineFillOneRow",
                   [](Screen& s) {
                     // The 80 characters leave the cursor at 81 on row 1. The line end uses up
                     // that pending wrap, so "next" lands on row 2 and no blank row comes between.
                     s.writeText(eighty);
                     s.endLine();
                     s.writeText("next");
                   },
                   {{1, eighty}, {2, "next"}}, 2, 5},
        LayoutCase{"EightyCharactersLeaveThePendingWrap",
                   [](Screen& s) { s.writeText(eighty); }, {{1, eighty}}, 1, 81},
        LayoutCase{"EightyFirstCharacterGoesToTheNextRow",
                   [](Screen& s) { s.writeText(eighty + "B"); }, {{1, eighty}, {2, "B"}}, 2, 2},
        LayoutCase{"ItemThatFitsToColumn80StaysOnTheRow",
                   [](Screen& s) {
                     // 74 columns lie before the cursor, and 74 + 6 = 80 just fits.
                     s.moveCursor(Row(3), Column(75));
                     s.writeText("abcdef");
                   },
                   {{3, at(75, "abcdef")}}, 3, 81},
        LayoutCase{"ItemOneTooLongEndsTheLineFirst",
                   [](Screen& s) {
                     // 74 + 7 = 81 is one too many, so the line ends before anything is written:
                     // row 3 stays blank and the whole item goes to row 4.
                     s.moveCursor(Row(3), Column(75));
                     s.writeText("abcdefg");
                   },
                   {{4, "abcdefg"}}, 4, 8},
        LayoutCase{"NumberThatFitsStaysOnTheRow",
                   [](Screen& s) {
                     // The number is written as three characters, a space, the digit and a space,
                     // and 77 + 3 = 80 fits. The last space is trimmed from the expected row but
                     // shows in the cursor's 81.
                     s.moveCursor(Row(1), Column(78));
                     s.writeNumber(5);
                   },
                   {{1, at(78, " 5")}}, 1, 81},
        LayoutCase{"NumberOneTooLongEndsTheLineFirst",
                   [](Screen& s) {
                     // Two digits make four characters, and 77 + 4 = 81 moves the whole number to
                     // row 2, where it ends before column 5.
                     s.moveCursor(Row(1), Column(78));
                     s.writeNumber(12);
                   },
                   {{2, " 12"}}, 2, 5},
        LayoutCase{"EmptyItemNeverEndsALine",
                   [](Screen& s) {
                     // With a wrap pending, an item of even one character would go to row 2; the
                     // empty one must leave the cursor at 81.
                     s.writeText(eighty);
                     s.writeText("");
                   },
                   {{1, eighty}}, 1, 81},
        LayoutCase{"LongItemInColumn1IsNotPrecededByALineEnd",
                   [](Screen& s) { s.writeText(repeat('x', 100)); },
                   {{1, repeat('x', 80)}, {2, repeat('x', 20)}}, 2, 21},
        LayoutCase{"ItemRuleCountsATabAsOneCharacter",
                   [](Screen& s) {
                     // The "a" takes column 77 and the tab fills 78 to 80, which leaves a pending
                     // wrap, so "b" opens row 2.
                     s.moveCursor(Row(1), Column(77));
                     s.writeText("a\tb");  // 76 + 3 fits; the tab then wraps
                   },
                   {{1, at(77, "a")}, {2, "b"}}, 2, 2},
        LayoutCase{"EndLineOnRow24ScrollsAndKeepsRow25",
                   [](Screen& s) {
                     // The scroll moves rows 1 to 24 up by one: "top" is lost, "second" goes from
                     // row 2 to 1 and "last" from 24 to 23.
                     s.writeText("top");
                     s.endLine();
                     s.writeText("second");
                     s.moveCursor(Row(25), Column(1));
                     s.writeText("hint");
                     s.moveCursor(Row(24), Column(1));
                     s.writeText("last");
                     s.endLine();
                   },
                   {{1, "second"}, {23, "last"}, {25, "hint"}}, 24, 1},
        LayoutCase{"EndLineOnRow25ScrollsAndGoesToRow24",
                   [](Screen& s) {
                     // Ending a line on row 25 scrolls the rows above it, not row 25 itself, and
                     // the cursor leaves for row 24.
                     s.writeText("top");
                     s.moveCursor(Row(24), Column(1));
                     s.writeText("bottom");
                     s.moveCursor(Row(25), Column(1));
                     s.writeText("hint");
                     s.endLine();
                   },
                   {{23, "bottom"}, {25, "hint"}}, 24, 1},
        LayoutCase{"LongTextOnRow25WrapsIntoRow24",
                   [](Screen& s) {
                     // The item is longer than a row but starts in column 1, so no line end comes
                     // before it. Its 81st character wraps, which scrolls "old 24" to row 23 and
                     // puts "tail" on the freed row 24.
                     s.moveCursor(Row(24), Column(1));
                     s.writeText("old 24");
                     s.moveCursor(Row(25), Column(1));
                     s.writeText(repeat('h', 80) + "tail");
                   },
                   {{23, "old 24"}, {24, "tail"}, {25, repeat('h', 80)}}, 24, 5},
        LayoutCase{"TabFromColumn1GivesEightSpaces",
                   [](Screen& s) { s.putText("\tx"); }, {{1, at(9, "x")}}, 1, 10},
        LayoutCase{"TabFromColumn8GivesOneSpace",
                   [](Screen& s) { s.putText("1234567\tx"); }, {{1, "1234567 x"}}, 1, 10},
        LayoutCase{"TabFromColumn9GivesEightSpaces",
                   [](Screen& s) { s.putText("12345678\tx"); }, {{1, "12345678" + at(9, "x")}},
                   1, 18},
        LayoutCase{"TabFromColumn73LeavesThePendingWrap",
                   [](Screen& s) {
                     // Eight spaces fill columns 73 to 80 exactly, so the cursor waits at 81 and
                     // does not go to row 2.
                     s.moveCursor(Row(1), Column(73));
                     s.putText("\t");
                   },
                   {}, 1, 81},
        LayoutCase{"TabInThePendingWrapStartsTheNextRow",
                   [](Screen& s) { s.putText(eighty + "\tx"); }, {{1, eighty}, {2, at(9, "x")}},
                   2, 10},
        LayoutCase{"LineFeedAndCarriageReturnEndTheLine",
                   [](Screen& s) { s.putText("ab\ncd\rgh"); }, {{1, "ab"}, {2, "cd"}, {3, "gh"}},
                   3, 3},
        LayoutCase{"LineEndInThePendingWrapLeavesNoEmptyRow",
                   [](Screen& s) { s.putText(eighty + "\nx"); }, {{1, eighty}, {2, "x"}}, 2, 2},
        LayoutCase{"HomeMovesWithoutClearing",
                   [](Screen& s) { s.putText("abc\ndef\x0bX"); }, {{1, "Xbc"}, {2, "def"}}, 1, 2},
        LayoutCase{"FormFeedClearsRows1To24Only",
                   [](Screen& s) {
                     // The X after the form feed shows that the code also moves the cursor to row
                     // 1, column 1.
                     s.moveCursor(Row(25), Column(1));
                     s.writeText("hint");
                     s.moveCursor(Row(5), Column(1));
                     s.putText("gone\x0cX");
                   },
                   {{1, "X"}, {25, "hint"}}, 1, 2},
        LayoutCase{"CursorMovesInsideARow",
                   [](Screen& s) { s.putText("\n\nabc\x1d\x1d" "X\x1e" "Y\x1f\x1f" "Z\x1c" "W"); },
                   {{2, at(3, "Y")}, {3, "aXc"}, {4, at(4, "Z W")}}, 4, 7},
        LayoutCase{"GlyphCodesFillCells",
                   [](Screen& s) {
                     // The length is given because the first byte is NUL; without it the string
                     // would be empty.
                     s.putText(std::string("\x00\x01\x06\x08\x0e\x1a\x1b\x7f\xff", 9));
                   },
                   {{1, std::string("\x00\x01\x06\x08\x0e\x1a\x1b\x7f\xff", 9)}}, 1, 10},
        LayoutCase{"AdvanceFromColumn1WritesTwentySpaces",
                   [](Screen& s) {
                     s.advanceToColumn(21);
                     s.putText("x");
                   },
                   {{1, at(21, "x")}}, 1, 22},
        LayoutCase{"AdvancePastTheTargetEndsTheLine",
                   [](Screen& s) {
                     // Column 21 already lies behind the cursor, so the line ends and the twenty
                     // spaces are written on row 2.
                     s.moveCursor(Row(1), Column(30));
                     s.advanceToColumn(21);
                     s.putText("x");
                   },
                   {{2, at(21, "x")}}, 2, 22},
        LayoutCase{"AdvanceOnTheTargetWritesNothing",
                   [](Screen& s) {
                     s.putText(repeat('a', 20));
                     s.advanceToColumn(21);
                   },
                   {{1, repeat('a', 20)}}, 1, 21},
        LayoutCase{"AdvanceTakesTheColumnModulo80",
                   [](Screen& s) {
                     // 101 modulo 80 is 21.
                     s.advanceToColumn(101);
                     s.putText("x");
                   },
                   {{1, at(21, "x")}}, 1, 22},
        LayoutCase{"AdvanceBelowColumn1TargetsColumn1",
                   [](Screen& s) {
                     // The target becomes column 1, which the cursor in column 3 has passed, so
                     // the line ends and no space follows.
                     s.putText("ab");
                     s.advanceToColumn(-7);
                   },
                   {{1, "ab"}}, 2, 1},
        LayoutCase{"AdvanceFromThePendingWrapEndsTheLine",
                   [](Screen& s) {
                     // A pending wrap counts as column 81, past the target of 80, so 79 spaces go
                     // to row 2 and the x there leaves a new pending wrap.
                     s.putText(eighty);
                     s.advanceToColumn(80);
                     s.putText("x");
                   },
                   {{1, eighty}, {2, at(80, "x")}}, 2, 81},
        LayoutCase{"MoveCursorDropsThePendingWrap",
                   [](Screen& s) {
                     // Without the move the Z would go to row 2; after it, Z replaces the "z" in
                     // column 80 and a wrap is pending again.
                     s.putText(eighty);
                     s.moveCursor(Row(1), Column(80));
                     s.putText("Z");
                   },
                   {{1, repeat('a', 79) + "Z"}}, 1, 81},
        LayoutCase{"ClearScreenClearsEveryRow",
                   [](Screen& s) {
                     // Row 25 gets text first because a form feed would leave it alone, while
                     // clearScreen must not.
                     s.moveCursor(Row(25), Column(1));
                     s.writeText("hint");
                     s.moveCursor(Row(7), Column(7));
                     s.writeText("text");
                     s.clearScreen();
                   },
                   {}, 1, 1}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// A starting place, one code and the place it must lead to.
struct MoveCase {
  int row;
  int column;
  char code;
  int expectedRow;
  int expectedColumn;
};

class CursorMove : public testing::TestWithParam<MoveCase> {};

TEST_P(CursorMove, StaysInsideTheScreen) {
  const MoveCase& c = GetParam();
  Screen screen;
  screen.moveCursor(Row(c.row), Column(c.column));
  screen.putCharacter(static_cast<std::uint8_t>(c.code));
  EXPECT_EQ(screen.row(), Row(c.expectedRow));
  EXPECT_EQ(screen.column(), Column(c.expectedColumn));
  // A code drawn as a glyph instead of obeyed would leave a row that is not blank.
  expectScreen(screen, {});
}

// Codes 28 to 31 move right, left, up and down. Right and left go on to the next or previous row,
// as from row 5, column 80 to row 6, column 1, but stop at the corners of rows 1 to 24. On row 25
// no move leaves the row. Code 7 moves nothing and 11 goes to row 1, column 1.
INSTANTIATE_TEST_SUITE_P(Cases, CursorMove,
                         testing::Values(MoveCase{5, 80, 28, 6, 1}, MoveCase{23, 80, 28, 24, 1},
                                         MoveCase{24, 80, 28, 24, 80}, MoveCase{25, 80, 28, 25, 80},
                                         MoveCase{24, 10, 28, 24, 11}, MoveCase{5, 1, 29, 4, 80},
                                         MoveCase{24, 1, 29, 23, 80}, MoveCase{1, 1, 29, 1, 1},
                                         MoveCase{25, 1, 29, 25, 1}, MoveCase{25, 10, 29, 25, 9},
                                         MoveCase{2, 7, 30, 1, 7}, MoveCase{1, 7, 30, 1, 7},
                                         MoveCase{25, 7, 30, 25, 7}, MoveCase{23, 7, 31, 24, 7},
                                         MoveCase{24, 7, 31, 24, 7}, MoveCase{25, 7, 31, 25, 7},
                                         MoveCase{9, 9, 7, 9, 9}, MoveCase{9, 9, 11, 1, 1}));

TEST(ScreenCursor, PendingWrapMovesAndShowsOnColumn80) {
  Screen screen;
  screen.putText(eighty);
  // column() would read 81 here; the visible cursor stays on a real cell.
  EXPECT_EQ(screen.visibleCursor(), (CellPosition{Row(1), Column(80)}));
  screen.putCharacter(29);  // cursor left from the pending wrap
  // The step left goes from 81 to 80, so the visible cursor does not move.
  EXPECT_EQ(screen.column(), Column(80));
  screen.putText(eighty);
  screen.putCharacter(28);  // cursor right from the pending wrap
  EXPECT_EQ(screen.visibleCursor(), (CellPosition{Row(3), Column(1)}));
}

TEST(ScreenBell, CountsBellsWithoutMovingOrWriting) {
  Screen screen;
  screen.putText("a\a\ab");
  EXPECT_EQ(rowText(screen, 1), "ab");
  EXPECT_EQ(screen.bellCount(), 2u);
  screen.putText("c");
  // The count is a running total: text without a bell neither adds to it nor resets it.
  EXPECT_EQ(screen.bellCount(), 2u);
}

// The format is a minus sign or a space, the digits, then a space. The bar written after it keeps
// that last space from being trimmed by rowText.
TEST(ScreenNumber, WritesTheNumberFormat) {
  const std::pair<std::int16_t, std::string> cases[] = {
      {5, " 5 "}, {0, " 0 "}, {-12, "-12 "}, {-32768, "-32768 "}, {32767, " 32767 "}};
  for (const auto& [value, text] : cases) {
    Screen screen;
    screen.writeNumber(value);
    screen.putText("|");
    EXPECT_EQ(rowText(screen, 1), text + "|") << value;
  }
}

TEST(ScreenColour, CellsKeepTheColourTheyWereWrittenIn) {
  Screen screen;
  screen.setColour(colours::yellow);
  screen.putText("y");
  screen.setColour(colours::cyan);
  screen.putText("c");
  EXPECT_EQ(screen.cell(Row(1), Column(1)), (Cell{'y', 14}));
  EXPECT_EQ(screen.cell(Row(1), Column(2)), (Cell{'c', 3}));
  EXPECT_EQ(screen.cell(Row(1), Column(3)), (Cell{' ', 7}));  // cleared before, in grey

  screen.setColour(Colour(31));
  screen.moveCursor(Row(24), Column(1));
  screen.endLine();  // the scroll brings row 24 in, blank, in the current colour
  EXPECT_EQ(screen.cell(Row(24), Column(80)), (Cell{' ', 31}));
  // This is the old row 24, moved up by the scroll with the grey it was cleared in.
  EXPECT_EQ(screen.cell(Row(23), Column(80)), (Cell{' ', 7}));
  screen.putText("\f");
  EXPECT_EQ(screen.cell(Row(1), Column(1)), (Cell{' ', 31}));
  // The form feed stops at row 24, so row 25 is still grey until clearScreen recolours it below.
  EXPECT_EQ(screen.cell(Row(25), Column(1)), (Cell{' ', 7}));
  screen.clearScreen();
  EXPECT_EQ(screen.cell(Row(25), Column(1)), (Cell{' ', 31}));
}

// Each value lies just outside its range: colours run from 0 to 31, rows from 1 to 25, columns
// from 1 to 80. A refused call must raise the error before it changes the cursor or the colour.
TEST(ScreenRanges, OutOfRangeIsIllegalFunctionCall) {
  const std::function<void(Screen&)> refused[] = {
      [](Screen& s) { s.setColour(Colour(-1)); },
      [](Screen& s) { s.setColour(Colour(32)); },
      [](Screen& s) { s.moveCursor(Row(0), Column(1)); },
      [](Screen& s) { s.moveCursor(Row(26), Column(1)); },
      [](Screen& s) { s.moveCursor(Row(1), Column(0)); },
      [](Screen& s) { s.moveCursor(Row(1), Column(81)); },
  };
  for (const auto& act : refused) {
    Screen screen;
    // A place other than the starting one, so that a refused call that resets the cursor is
    // noticed too.
    screen.moveCursor(Row(3), Column(4));
    try {
      act(screen);
      ADD_FAILURE() << "no error raised";
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), errors::illegalFunctionCall);
    }
    EXPECT_EQ(screen.visibleCursor(), (CellPosition{Row(3), Column(4)}));
    EXPECT_EQ(screen.colour(), colours::lightGrey);
  }
  // The outermost valid values must pass; an error raised here would fail the test.
  Screen screen;
  screen.setColour(Colour(0));
  screen.setColour(Colour(31));
  screen.moveCursor(Row(25), Column(80));
  EXPECT_EQ(screen.visibleCursor(), (CellPosition{Row(25), Column(80)}));
}

// A reported place is clamped to the screen, so column 99 becomes 80 and row 0 becomes 1. Row 25
// or below counts as a line end instead: one scroll, then row 24, column 1, whatever column was
// reported.
TEST(ScreenAdopt, ClampsAndEndsTheLineOnRow25) {
  struct Case {
    CellPosition reported;
    CellPosition adopted;
    std::uint64_t scrolls;
  };
  const Case cases[] = {
      {{Row(7), Column(12)}, {Row(7), Column(12)}, 0},
      {{Row(0), Column(0)}, {Row(1), Column(1)}, 0},
      {{Row(24), Column(99)}, {Row(24), Column(80)}, 0},
      {{Row(25), Column(40)}, {Row(24), Column(1)}, 1},
      {{Row(40), Column(1)}, {Row(24), Column(1)}, 1},
  };
  for (const Case& c : cases) {
    Screen screen;
    // Row 2 leaves room for one scroll, after which the text can still be read on row 1.
    screen.moveCursor(Row(2), Column(1));
    screen.writeText("kept");
    screen.adoptCursor(c.reported);
    EXPECT_EQ(screen.visibleCursor(), c.adopted);
    EXPECT_EQ(screen.scrollCount(), c.scrolls);
    EXPECT_EQ(rowText(screen, 2 - static_cast<int>(c.scrolls)), "kept");
  }
}

TEST(ScreenScroll, CountsEveryScrollAndKeepsRowOrder) {
  Screen screen;
  for (int line = 1; line <= 60; ++line) {
    screen.writeText("line" + std::to_string(line));
    screen.endLine();
  }
  EXPECT_EQ(screen.scrollCount(), 37u);  // lines 24 to 60 each scrolled once
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(rowText(screen, row), "line" + std::to_string(row + 37));
  }
  EXPECT_EQ(rowText(screen, 24), "");
}

// The fast path for runs of bytes without an effect must leave exactly what byte-by-byte
// character output leaves, from every starting place, in every colour.
TEST(ScreenFastPath, MatchesCharacterByCharacterOutput) {
  // The fixed seed repeats the same texts on every run, so a round number in a failure is enough
  // to find its text again.
  std::mt19937 random(20240607);
  // Every code with an effect, codes below 32 without one, and high codes.
  const std::string alphabet =
      std::string("abcXYZ \t\n\r\a\x0b\x0c\x1c\x1d\x1e\x1f\x01\x1b\xb0\x00\x08\x1a\x7f\xff", 25);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    // Mostly printable, so that long runs cross row ends: runs of a few glyphs, of some tens,
    // every third round a run of up to one row with few or no codes, as a line's echo is.
    const unsigned oneIn = round % 3 == 0 ? 4 : round % 3 == 1 ? 40 : 400;
    const int length = round % 3 == 2 ? static_cast<int>(random() % 81)
                                      : static_cast<int>(random() % 400);
    for (int i = 0; i < length; ++i) {
      // The alphabet holds plain letters and a space as well, so codes with an effect come up less
      // often than one in oneIn.
      text += random() % oneIn == 0 ? alphabet[random() % alphabet.size()] : 'a' + random() % 26;
    }
    Screen fast;
    Screen slow;
    // Row 25 is among the starting places, since a wrap there scrolls and goes to row 24 rather
    // than down.
    const Row row(static_cast<int>(1 + random() % 25));
    const Column column(static_cast<int>(1 + random() % 80));
    for (Screen* s : {&fast, &slow}) {
      // 300 rounds go through all the colours from 0 to 31.
      s->setColour(Colour(round % 32));
      s->moveCursor(row, column);
    }
    fast.putText(text);
    // The cast makes the byte 0xff 255 where char is signed.
    for (char c : text) slow.putCharacter(static_cast<std::uint8_t>(c));
    ASSERT_EQ(rowsText(fast, 1, 25), rowsText(slow, 1, 25)) << "round " << round;
    ASSERT_EQ(fast.visibleCursor(), slow.visibleCursor());
    // The visible cursor is in column 80 both on that column and with a wrap pending; only
    // column() tells 80 from 81.
    ASSERT_EQ(fast.column(), slow.column());
    ASSERT_EQ(fast.scrollCount(), slow.scrollCount());
    ASSERT_EQ(fast.bellCount(), slow.bellCount());
    // The row texts above leave out colours and trailing spaces, so each cell is compared as well.
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c)
        ASSERT_EQ(fast.cell(Row(r), Column(c)), slow.cell(Row(r), Column(c)));
    }
  }
}

}  // namespace

// Runs of clusters placed at once against one by one, from every column a row may have reached
// (a wide cluster that would start in column 80 begins the next row).
TEST(RowFillRuns, RunsPlaceAsTheirClustersOneByOne) {
  for (int start = 0; start <= Screen::columns; ++start) {
    // 170 is enough to cross several row ends: 170 singles from column 0 reach a third row, and
    // 170 doubles need 340 columns, more than four rows.
    for (std::size_t count = 0; count <= 170; ++count) {
      RowFill singles, doubles, oneByOne, twoByTwo;
      for (RowFill* fill : {&singles, &doubles, &oneByOne, &twoByTwo}) fill->place(start);
      singles.placeSingles(count);
      // An odd start tests the skipped column: from 1, 39 doubles take the row to 79 columns, and
      // the 40th must begin the next row, so the run cannot be counted as columns divided by 80.
      doubles.placeDoubles(count);
      for (std::size_t k = 0; k < count; ++k) {
        oneByOne.place(1);
        twoByTwo.place(2);
      }
      // The rows so far, and where the next cluster goes: one more of each kind tells it.
      for (RowFill* fill : {&singles, &doubles, &oneByOne, &twoByTwo}) fill->place(2);
      ASSERT_EQ(singles.rows(), oneByOne.rows()) << "from " << start << ", " << count;
      ASSERT_EQ(doubles.rows(), twoByTwo.rows()) << "from " << start << ", " << count;
    }
  }
}
