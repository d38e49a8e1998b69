/*
 * Checks an answer line in three layers: the key-driven editor on a bare screen, the rule that
 * turns a finished answer into a value, and the complete question on a console. Key scripts are
 * built from text and single keys. The editor tests feed them directly and compare answer, echo
 * and cursor, while the console tests queue them before asking, because the question reads its
 * keys from that script. A display that records frames shows where the cursor stood before a key
 * was read. Several console tests let the script run dry on purpose, so that the exception leaves
 * the screen as the last key made it.
 */
#include "console/answer_line.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/break_request.h"
#include "console/console.h"
#include "tests/console/screen_text.h"
#include "tests/support/test_console.h"

namespace {

// --- Keys ------------------------------------------------------------------------------

constexpr Key extended(std::uint8_t scan) {
  return Key::extended(scan);
}
constexpr Key ctrl(char letter) {
  return Key::character(keycodes::ctrl(letter));
}

const Key enter = Key::character(keycodes::enter);
const Key esc = Key::character(keycodes::escape);
const Key backspace = Key::character(keycodes::backspace);
const Key tab = Key::character(keycodes::tab);
const Key left = extended(scancodes::left);
const Key right = extended(scancodes::right);
const Key home = extended(scancodes::home);
const Key end = extended(scancodes::end);
const Key del = extended(scancodes::del);
const Key ins = extended(scancodes::insert);
const Key ctrlEnd = extended(scancodes::ctrlEnd);
const Key ctrlLeft = extended(scancodes::ctrlLeft);
const Key ctrlRight = extended(scancodes::ctrlRight);
// Codes 28 and 29 are typed as plain characters, yet the editor treats them as Right and Left; the
// cases CtrlBackslashIsRight and CtrlBracketIsLeft hold it to that.
const Key ctrlBackslash = Key::character(28);
const Key ctrlBracket = Key::character(29);  // Ctrl-]

/// A run of keys written as typed text and single keys: {"abc", left, "x"}.
struct Piece {
  // Stops at the first zero byte, so a literal cannot carry code 0. The cast to an unsigned byte
  // keeps codes from 128 up positive where char is signed: "\xff" becomes key 255, not -1.
  Piece(const char* text) {  // NOLINT: implicit, pieces are written as literals
    for (const char* c = text; *c != '\0'; ++c) {
      keys.push_back(Key::character(static_cast<std::uint8_t>(*c)));
    }
  }
  // Takes built strings such as std::string(100, 'a'), which the literal constructor would not
  // accept. It goes by the string's length, so a zero byte would not end it.
  Piece(std::string text) {  // NOLINT
    for (char c : text) keys.push_back(Key::character(static_cast<std::uint8_t>(c)));
  }
  Piece(Key key) : keys{key} {}  // NOLINT
  std::vector<Key> keys;
};

// Joins the pieces in order into one flat list. The implicit constructors of Piece let a call mix
// text and keys, so {"ab", left, "X"} gives four keys.
std::vector<Key> typing(std::initializer_list<Piece> pieces) {
  std::vector<Key> keys;
  for (const Piece& piece : pieces) keys.insert(keys.end(), piece.keys.begin(), piece.keys.end());
  return keys;
}

// --- A console on a recording display and scripted keys --------------------------------

class RecordingDisplay : public Display {
 public:
  struct Frame {
    CursorShape shape;
    CellPosition cursor;
  };
  // Keeps only presentations marked as urgent, the ones made before waiting for a key; others
  // would shift the indices that tests use in `frames`. Shape and cursor are copied out because
  // the same screen goes on changing afterwards.
  void present(const Screen& screen, Urgency urgency) override {
    if (urgency == Urgency::now) frames.push_back({screen.cursorShape(), screen.visibleCursor()});
  }
  std::optional<CellPosition> cursorPosition() override { return std::nullopt; }
  void handOver(const Screen&) override {}
  void takeBack() override {}
  void releaseForReport(const Screen&) override {}

  std::vector<Frame> frames;  // the frames drawn before each wait for a key
};

/// Types `keys` into `script`, one key after the other.
void type(ScriptedKeys& script, const std::vector<Key>& keys) {
  for (Key key : keys) script.press(key);
}

// Each test gets a fresh console, screen and key script, so scroll counts, bell counts and frames
// start anew.
struct AnswerLine : testing::Test {
  RecordingDisplay display;
  ScriptedKeys keys;
  // The console is built from the two members above it, and `screen` is taken from the console.
  // Members are initialized in the order of declaration, so this order must stay.
  Console console{display, keys};
  Screen& screen = console.screen();

  // Queues the keys first and asks afterwards, since nothing can be typed while askAnswer runs.
  // The keys must end with an accepted Enter; otherwise the script runs out and askAnswer throws
  // std::logic_error.
  Text ask(std::string_view prompt, std::initializer_list<Piece> typed) {
    type(keys, typing(typed));
    return askAnswer(console, prompt);
  }
};

// --- The editor, key by key ------------------------------------------------------------

struct EditCase {
  // Used as the test's name in the suite, so it has to be unique and made of letters and digits.
  const char* name;
  std::vector<Key> keys;
  std::string answer;
  // Counted from 0 and may equal the answer's length, which is the place behind the last
  // character.
  std::size_t position;
  bool insert;
  // Bells rung over the whole key sequence, not just by the last key.
  int bells;
};

// GoogleTest finds this by its name when it prints a parameter. Without it a failure would show
// the raw bytes of the struct.
void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.name;
}

class Editing : public testing::TestWithParam<EditCase> {};

/// The echo as it stands on the screen from `start` on, `length` cells.
std::string echoOf(const Screen& screen, CellPosition start, std::size_t length) {
  // Walks the cells in reading order and goes from column 80 to column 1 of the row below. It
  // knows nothing of scrolling or of the status row, so it suits only echoes that run straight
  // down from the top of the screen.
  std::string echo;
  int row = start.row.value;
  int column = start.column.value;
  for (std::size_t i = 0; i < length; ++i) {
    echo += static_cast<char>(screen.cell(Row(row), Column(column)).code);
    if (++column > Screen::columns) column = 1, ++row;
  }
  return echo;
}

TEST_P(Editing, GivesTheAnswerAndItsEcho) {
  // Checks the screen after every key, so a wrong redraw shows up even if a later key would cover
  // it. The nine blanks behind the answer catch characters left over from a deletion; the largest
  // single erasure in the table is six, in CtrlUErases.
  const EditCase& c = GetParam();
  Screen screen;
  screen.putText("Q? ");
  AnswerEditor editor(screen);
  for (Key key : c.keys) {
    // Enter and the break keys give another outcome, so they cannot appear in this table; they
    // have a test of their own.
    ASSERT_EQ(editor.feed(key), AnswerEditor::Outcome::editing);
    // After every key the echo shows the answer, blanks behind it, and the cursor stands
    // at the editing position.
    ASSERT_EQ(echoOf(screen, {Row(1), Column(4)}, editor.answer().size() + 9),
              editor.answer() + std::string(9, ' '));
    // The prompt takes columns 1 to 3, so position 0 is column 4. At position 77 the offset is 80,
    // which gives row 2, column 1: the cursor is expected on the next row at once. At position 255
    // the offset is 258, which gives row 4, column 19.
    const auto offset = static_cast<int>(3 + editor.editPosition());
    ASSERT_EQ(screen.visibleCursor(),
              (CellPosition{Row(1 + offset / 80), Column(1 + offset % 80)}));
  }
  EXPECT_EQ(editor.answer(), c.answer);
  EXPECT_EQ(editor.editPosition(), c.position);
  EXPECT_EQ(editor.insertMode(), c.insert);
  EXPECT_EQ(screen.bellCount(), static_cast<std::uint64_t>(c.bells));
  // Erasing must not reach back into the prompt. Only two characters are compared because the rest
  // of the row depends on the answer.
  EXPECT_EQ(rowText(screen, 1).substr(0, 2), "Q?");
}

// As long as an answer may get, 255 characters; the limit cases cut it down to reach lengths just
// below that.
const std::string full(AnswerEditor::maxLength, 'm');

// Tab goes to the next multiple of 8, writing blanks: from 2 it writes six and stops at 8. From
// 250 it would need 256, past the limit of 255, so it is refused whole with a bell; from 241 it
// reaches 248 with seven blanks. In LongEditsAcrossRows, inserting ten digits makes 110
// characters, Backspace leaves 109, Ctrl-Left returns to 0, and two deletions take "0" and "1". A
// refused key leaves answer and position as they were.
INSTANTIATE_TEST_SUITE_P(
    Cases, Editing,
    testing::Values(
        EditCase{"Typing", typing({"abc"}), "abc", 3, false, 0},
        EditCase{"HighCodesAreCharacters", typing({"\x80\xff~"}), "\x80\xff~", 3, false, 0},
        EditCase{"OverwriteReplaces", typing({"abc", home, "X"}), "Xbc", 1, false, 0},
        EditCase{"InsInserts", typing({"abc", home, ins, "XY"}), "XYabc", 2, true, 0},
        EditCase{"CtrlRTogglesInsert", typing({"abc", home, ctrl('R'), "X", ctrl('R'), "Y"}),
                 "XYbc", 2, false, 0},
        EditCase{"CtrlLettersEnterControlCharacters",
                 typing({ctrl('A'), ctrl('D'), ctrl('O'), ctrl('P'), ctrl('Q'), ctrl('S'),
                         ctrl('V'), ctrl('W'), ctrl('X'), ctrl('Y'), ctrl('Z')}),
                 "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19\x1a", 11, false, 0},
        EditCase{"BackspaceClosesUp", typing({"abc", left, backspace}), "ac", 1, false, 0},
        EditCase{"BackspaceAtZeroDeletesTheFirst", typing({"abc", home, backspace}), "bc", 0, false,
                 0},
        EditCase{"BackspaceOnNothing", typing({backspace}), "", 0, false, 0},
        EditCase{"CtrlHIsBackspace", typing({"abc", ctrl('H')}), "ab", 2, false, 0},
        EditCase{"DelDeletesHere", typing({"abc", home, del}), "bc", 0, false, 0},
        EditCase{"DelAtTheEndDoesNothing", typing({"abc", del}), "abc", 3, false, 0},
        EditCase{"EscErases", typing({"abc", left, esc, "d"}), "d", 1, false, 0},
        EditCase{"CtrlUErases", typing({"abcdef", ctrl('U')}), "", 0, false, 0},
        EditCase{"LeftStopsAtZero", typing({"a", left, left, "b"}), "b", 1, false, 0},
        EditCase{"CtrlBracketIsLeft", typing({"ab", ctrlBracket, "X"}), "aX", 2, false, 0},
        EditCase{"RightAtTheEndEntersASpace", typing({"abc", right}), "abc ", 4, false, 0},
        EditCase{"RightMoves", typing({"abc", home, right, "X"}), "aXc", 2, false, 0},
        EditCase{"CtrlBackslashIsRight", typing({"ab", ctrlBackslash}), "ab ", 3, false, 0},
        EditCase{"EndAndCtrlN", typing({"abc", home, end, "d", ctrl('K'), ctrl('N'), "e"}), "abcde",
                 5, false, 0},
        EditCase{"CtrlKIsHome", typing({"abc", ctrl('K'), "X"}), "Xbc", 1, false, 0},
        EditCase{"CtrlEndDeletesToTheEnd", typing({"abcdef", left, left, left, ctrlEnd}), "abc", 3,
                 false, 0},
        EditCase{"CtrlEDeletesToTheEnd", typing({"abcdef", home, right, ctrl('E')}), "a", 1, false,
                 0},
        EditCase{"CtrlLeftGoesToTheWordStart", typing({"one, two!", ctrlLeft}), "one, two!", 5,
                 false, 0},
        EditCase{"CtrlLeftFromInsideAWord", typing({"one two", left, ctrlLeft, ctrlLeft}),
                 "one two", 0, false, 0},
        EditCase{"CtrlBWithoutAWordGoesToZero", typing({"  -- ", ctrl('B')}), "  -- ", 0, false, 0},
        EditCase{"CtrlRightGoesToTheNextWord", typing({"ab-9c d", home, ctrlRight}), "ab-9c d", 3,
                 false, 0},
        EditCase{"CtrlRightWithoutAWordGoesToTheEnd",
                 typing({"one two", home, ctrlRight, ctrlRight}), "one two", 7, false, 0},
        EditCase{"CtrlFIsCtrlRight", typing({"a b", home, ctrl('F')}), "a b", 2, false, 0},
        EditCase{"TabToTheNextMultipleOf8", typing({"ab", tab, "c", ctrl('I')}), "ab      c       ",
                 16, false, 0},
        EditCase{"TabOverwrites", typing({"abcdefghij", home, right, tab}), "a       ij", 8, false,
                 0},
        EditCase{"KeysOfNoEffect",
                 typing({"ab", extended(scancodes::f1), extended(scancodes::f10),
                         extended(scancodes::f11), extended(scancodes::f12), ctrl('J'), ctrl('T')}),
                 "ab", 2, false, 0},
        EditCase{"OtherKeysRingTheBell",
                 typing({"ab", extended(scancodes::up), extended(scancodes::down),
                         extended(scancodes::pageUp), extended(scancodes::pageDown),
                         extended(scancodes::ctrlHome), extended(scancodes::ctrlPageDown),
                         extended(scancodes::shiftTab), ctrl('G'), ctrl('L'), Key::character(30),
                         Key::character(31), extended(scancodes::altF1),
                         extended(scancodes::shiftF1), extended(scancodes::ctrlF12)}),
                 "ab", 2, false, 14},
        EditCase{"The256thCharacterIsRefused", typing({full, "x"}), full, 255, false, 1},
        EditCase{"InsertIntoAFullAnswerIsRefused", typing({full, home, ins, "x"}), full, 0, true,
                 1},
        EditCase{"OverwriteInAFullAnswerIsAllowed", typing({full, home, "x"}), "x" + full.substr(1),
                 1, false, 0},
        EditCase{"RightAtTheEndOfAFullAnswerIsRefused", typing({full, right}), full, 255, false, 1},
        EditCase{"TabPastTheLimitIsRefused", typing({full.substr(5), tab}), full.substr(5), 250,
                 false, 1},
        EditCase{"TabThatFitsIsEntered", typing({full.substr(14), tab}),
                 full.substr(14) + std::string(7, ' '), 248, false, 0},
        EditCase{"LongEditsAcrossRows",
                 typing({std::string(100, 'a'), home, ins, "0123456789", end, backspace, ctrlLeft,
                         del, home, del}),
                 "23456789" + std::string(99, 'a'), 0, false, 0}),
    [](const testing::TestParamInfo<EditCase>& info) { return info.param.name; });

// Which keys switch insert mode off once they have acted.
TEST(EditingInsertMode, SwitchedOffOnlyByMovesAndErasing) {
  // The flag tells whether insert mode is still on after the key. Ctrl-J switches it off although
  // it changes neither the text nor the position, whereas F1 and Ctrl-T, which do not change them
  // either, leave it on, as does Up, which rings the bell.
  const std::pair<Key, bool> cases[] = {
      {esc, false},
      {ctrl('U'), false},
      {left, false},
      {ctrlBracket, false},
      {right, false},
      {ctrlBackslash, false},
      {home, false},
      {ctrl('K'), false},
      {end, false},
      {ctrl('N'), false},
      {ctrlEnd, false},
      {ctrl('E'), false},
      {ctrlLeft, false},
      {ctrl('B'), false},
      {ctrlRight, false},
      {ctrl('F'), false},
      {ctrl('J'), false},
      {Key::character('x'), true},
      {ctrl('A'), true},
      {backspace, true},
      {del, true},
      {tab, true},
      {extended(scancodes::f1), true},
      {ctrl('T'), true},
      {extended(scancodes::up), true},
  };
  for (const auto& [key, stays] : cases) {
    Screen screen;
    AnswerEditor editor(screen);
    // Ins has to come last, because Left switches insert mode off. Left puts the position at 2 of
    // 3, so there is text on both sides for moves and deletions to act on.
    for (Key k : typing({"abc", left, ins})) editor.feed(k);
    editor.feed(key);
    // These keys have no printable name, so a failure shows the character code and the scan code
    // instead.
    EXPECT_EQ(editor.insertMode(), stays) << int(key.code) << "/" << int(key.scan);
  }
}

TEST(EditingOutcome, EnterAcceptsAndCtrlCBreaks) {
  // Ctrl-M ends the answer just as Enter does, and Ctrl-C and Ctrl-Break ask for the same break.
  // Neither outcome alters the answer typed so far.
  const std::pair<Key, AnswerEditor::Outcome> cases[] = {
      {enter, AnswerEditor::Outcome::accepted},
      {ctrl('M'), AnswerEditor::Outcome::accepted},
      {ctrl('C'), AnswerEditor::Outcome::breakRequested},
      {Key::ctrlBreak(), AnswerEditor::Outcome::breakRequested},
  };
  for (const auto& [key, outcome] : cases) {
    Screen screen;
    AnswerEditor editor(screen);
    editor.feed(Key::character('a'));
    EXPECT_EQ(editor.feed(key), outcome);
    EXPECT_EQ(editor.answer(), "a");
  }
}

// --- The value rule --------------------------------------------------------------------

TEST(AnswerValueRule, TakesTheValueOrRefuses) {
  struct Case {
    std::string answer;
    AnswerValue verdict;
    std::string value;
  };
  // Without a leading quote, blanks at both ends go, inner ones stay, and a comma refuses the
  // answer. With a leading quote, which may follow blanks, the text up to the next quote is taken
  // as it is, commas and blanks included, and only blanks may follow. A missing closing quote
  // takes everything to the end. A quote further in, as in a"b", is an ordinary character.
  const Case cases[] = {
      {"  y  ", AnswerValue::accepted, "y"},
      {"", AnswerValue::accepted, ""},
      {"   ", AnswerValue::accepted, ""},
      {"c:\\doc\\memo.txt", AnswerValue::accepted, "c:\\doc\\memo.txt"},
      {"a  b ", AnswerValue::accepted, "a  b"},
      {"\"a, b\"", AnswerValue::accepted, "a, b"},
      {"  \" x \"  ", AnswerValue::accepted, " x "},
      {"\"open to the end  ", AnswerValue::accepted, "open to the end  "},
      {"\"\"", AnswerValue::accepted, ""},
      {"a,b", AnswerValue::refused, ""},
      {"a,", AnswerValue::refused, ""},
      {",", AnswerValue::refused, ""},
      {"\"a\"b", AnswerValue::refused, ""},
      {"\"a\" ,", AnswerValue::refused, ""},
      {"a\"b\"", AnswerValue::accepted, "a\"b\""},
  };
  for (const Case& c : cases) {
    std::string value;
    EXPECT_EQ(answerValue(c.answer, value), c.verdict) << c.answer;
    // After a refusal the content of `value` is left open here, so callers should not count on it.
    if (c.verdict == AnswerValue::accepted) {
      EXPECT_EQ(value, c.value) << c.answer;
    }
  }
}

// --- askAnswer on a console ------------------------------------------------------------

TEST_F(AnswerLine, ShowsThePromptAndReturnsTheValue) {
  EXPECT_EQ(ask("Continue (y/N=default) ", {"  y  ", enter}), Text("y"));
  // The echo keeps the blanks around the "y" although the returned value has lost them; those
  // behind it do not show in the row's text.
  EXPECT_EQ(rowsText(screen, 1, 2), (std::vector<std::string>{"Continue (y/N=default) ?   y", ""}));
  EXPECT_EQ(screen.visibleCursor(), (CellPosition{Row(2), Column(1)}));
  // The cursor stood two columns after the "?", as an underline, before the first key.
  ASSERT_FALSE(display.frames.empty());
  // The prompt is 23 characters long, so "?" stands in column 24, its blank in 25, and the answer
  // begins in column 26.
  EXPECT_EQ(display.frames.front().cursor, (CellPosition{Row(1), Column(26)}));
  EXPECT_EQ(display.frames.front().shape, CursorShape::underline);
  EXPECT_EQ(screen.cursorShape(), CursorShape::hidden);
}

TEST_F(AnswerLine, ShowsTheCursorShapeOfTheModeAtEveryKey) {
  // Five keys give five frames, each taken before its key is read. A change of mode therefore
  // shows one frame after the Ins that caused it: frame 2 is the first with the insert shape.
  ask("Q", {"a", ins, "b", ins, enter});
  std::vector<CursorShape> shapes;
  for (const auto& frame : display.frames) shapes.push_back(frame.shape);
  EXPECT_EQ(shapes, (std::vector<CursorShape>{CursorShape::underline, CursorShape::underline,
                                              CursorShape::lowerHalf, CursorShape::lowerHalf,
                                              CursorShape::underline}));
  EXPECT_EQ(display.frames[2].cursor, (CellPosition{Row(1), Column(5)}));
}

TEST_F(AnswerLine, PromptIsWrittenWithoutTheItemRule) {
  // Seventy dots leave ten columns. The prompt is split there, "How many l" and "ines", instead of
  // moving to a new row as a whole.
  screen.writeText(std::string(70, '.'));
  ask("How many lines", {"3", enter});
  EXPECT_EQ(rowsText(screen, 1, 3),
            (std::vector<std::string>{std::string(70, '.') + "How many l", "ines? 3", ""}));
}

// A prompt that leaves the cursor in the pending wrap starts the answer in column 1 below.
TEST_F(AnswerLine, AnswerAfterAPromptThatFillsTheRow) {
  struct Case {
    int promptLength;
    std::vector<std::string> rows;
  };
  // "? " follows the prompt. With 77 characters it ends in column 79 and the answer takes column
  // 80; with 78 it fills the row, so the answer starts in column 1 below. With 79 the blank itself
  // wraps and the answer starts in column 2, and with 80 the "?" wraps too.
  const Case cases[] = {
      {77, {std::string(77, 'p') + "? x", "", ""}},
      {78, {std::string(78, 'p') + "?", "x", ""}},
      {79, {std::string(79, 'p') + "?", " x", ""}},
      {80, {std::string(80, 'p'), "? x", ""}},
  };
  for (const Case& c : cases) {
    screen.clearScreen();
    ask(std::string(static_cast<std::size_t>(c.promptLength), 'p'), {"x", enter});
    EXPECT_EQ(rowsText(screen, 1, 3), c.rows) << c.promptLength;
  }
}

TEST_F(AnswerLine, RefusedAnswerIsAskedAgain) {
  screen.writeText("Before the question");
  screen.endLine();
  // A single call asks three times. The first answer has a bare comma and the second has text
  // after its closing quote; the third is quoted, so its comma belongs to the value. Each refusal
  // leaves an empty row before the message and then shows the prompt again.
  EXPECT_EQ(ask("Name ", {"a,b", enter, "\"x\" y", enter, "\"a, b\"", enter}), Text("a, b"));
  EXPECT_EQ(
      rowsText(screen, 1, 9),
      (std::vector<std::string>{"Before the question", "Name ? a,b", "", "Redo from start",
                                "Name ? \"x\" y", "", "Redo from start", "Name ? \"a, b\"", ""}));
}

TEST_F(AnswerLine, EnterEndsTheLineFromTheEditingPosition) {
  screen.moveCursor(Row(1), Column(60));
  // "Q? " takes columns 60 to 62, so 18 of the 40 characters fit on row 1 and 22 go to row 2.
  // Ending the line does not clear those 22, although the cursor now stands at their start.
  ask("Q", {std::string(40, 'a'), home, enter});
  // The answer wrapped on to row 2; Enter at position 0 ends the line from row 1.
  EXPECT_EQ(screen.visibleCursor(), (CellPosition{Row(2), Column(1)}));
  EXPECT_EQ(rowText(screen, 2), std::string(22, 'a'));
}

TEST_F(AnswerLine, EchoAtColumn80MovesTheCursorToTheNextRowAtOnce) {
  screen.moveCursor(Row(1), Column(70));
  type(keys, typing({std::string(8, 'a'), enter}));  // "Q? " at 70..72, answer at 73..80
  askAnswer(console, "Q");
  // Eight letters and Enter make nine waits. Frame 7 is taken before the eighth letter, frame 8
  // after it has filled column 80. Enter then ends row 2, where the cursor already stands, and not
  // row 1.
  ASSERT_EQ(display.frames.size(), 9u);
  EXPECT_EQ(display.frames[7].cursor, (CellPosition{Row(1), Column(80)}));
  EXPECT_EQ(display.frames[8].cursor, (CellPosition{Row(2), Column(1)}));
  EXPECT_EQ(screen.visibleCursor(), (CellPosition{Row(3), Column(1)}));
  EXPECT_EQ(rowText(screen, 2), "");
}

// The echo scrolls the area from row 24 like any output; the answer's start moves up with
// it, so erasing blanks exactly the echo and the cursor goes back to where it began.
TEST_F(AnswerLine, EchoThatScrollsIsErasedWhereItNowStands) {
  screen.moveCursor(Row(25), Column(1));
  screen.writeText("Esc hint");
  screen.moveCursor(Row(23), Column(1));
  screen.writeText("above");
  screen.moveCursor(Row(24), Column(1));
  // Prompt and answer take 243 cells, three rows and three cells, so starting on row 24 they
  // scroll three times. The question moves from row 24 to 21 and "above" from 23 to 20, while row
  // 25 stays out of the scrolling.
  type(keys, typing({std::string(240, 'e'), esc}));         // four rows of echo
  // No Enter follows, so the editor draws once more and fails on the missing key. That makes the
  // last frame the one after Esc, with the screen not yet changed by the end of the line.
  EXPECT_THROW(askAnswer(console, "Q"), std::logic_error);  // the script ran out of keys
  EXPECT_EQ(screen.scrollCount(), 3u);
  EXPECT_EQ(rowsText(screen, 20, 25),
            (std::vector<std::string>{"above", "Q?", "", "", "", "Esc hint"}));
  EXPECT_EQ(display.frames.back().cursor, (CellPosition{Row(21), Column(4)}));
}

TEST_F(AnswerLine, EchoThatFillsRow24ExactlyScrollsOnlyForTheNextPlace) {
  screen.moveCursor(Row(24), Column(1));
  // Prompt and answer fill exactly 80 cells. The cursor needs a place behind them, which costs the
  // first scroll; Enter on that empty row costs the second, so the text ends up on row 22.
  type(keys, typing({std::string(77, 'e'), enter}));
  askAnswer(console, "Q");
  EXPECT_EQ(display.frames.back().cursor, (CellPosition{Row(24), Column(1)}));
  EXPECT_EQ(rowText(screen, 22), "Q? " + std::string(77, 'e'));
  EXPECT_EQ(screen.visibleCursor(), (CellPosition{Row(24), Column(1)}));
  EXPECT_EQ(screen.scrollCount(), 2u);  // one for the cursor's place, one for Enter
}

TEST_F(AnswerLine, AnswerOnTheStatusRowContinuesOnRow24) {
  screen.moveCursor(Row(24), Column(1));
  screen.writeText("row 24");
  screen.moveCursor(Row(25), Column(1));
  // Row 25 holds the prompt and 77 characters. The other three cannot go below it, so the rows
  // above scroll by one, moving "row 24" to row 23, and the answer goes on in row 24, above its
  // own beginning.
  type(keys, typing({std::string(80, 'e')}));
  EXPECT_THROW(askAnswer(console, "Q"), std::logic_error);
  EXPECT_EQ(rowsText(screen, 23, 25),
            (std::vector<std::string>{"row 24", "eee", "Q? " + std::string(77, 'e')}));
}

TEST_F(AnswerLine, EraseOfAnAnswerBegunOnTheStatusRow) {
  screen.moveCursor(Row(25), Column(1));
  // Backspace leaves 79 characters, two of them on row 24. Home has to find its way back down to
  // row 25, column 4, and Esc has to blank both rows even though the answer's start lies below its
  // end.
  type(keys, typing({std::string(80, 'e'), backspace, home, "X", esc}));
  EXPECT_THROW(askAnswer(console, "Q"), std::logic_error);
  EXPECT_EQ(rowsText(screen, 23, 25), (std::vector<std::string>{"", "", "Q?"}));
  EXPECT_EQ(display.frames.back().cursor, (CellPosition{Row(25), Column(4)}));
}

TEST_F(AnswerLine, BellOfARefusedKeyReachesTheScreen) {
  ask("Q", {extended(scancodes::up), "a", enter});
  EXPECT_EQ(screen.bellCount(), 1u);
}

TEST_F(AnswerLine, BreakWritesBreakAtTheEditingPositionAndDiscardsKeys) {
  struct Case {
    std::vector<Key> typed;
    std::string row;
  };
  // In the second case two moves to the left put the position at 2, so "*Break*" is written over
  // "cd" instead of behind the answer.
  const Case cases[] = {
      {typing({"abc", ctrl('C')}), "Q? abc*Break*"},
      {typing({"abcd", left, left, Key::ctrlBreak()}), "Q? ab*Break*"},
      {typing({ctrl('C')}), "Q? *Break*"},
  };
  for (const Case& c : cases) {
    screen.clearScreen();
    type(keys, c.typed);
    // These keys wait behind the break key and must be gone once the exception is out. Any that
    // stayed would answer the next question, here that of the next case.
    type(keys, typing({"typed ahead", enter}));
    EXPECT_THROW(askAnswer(console, "Q"), BreakRequest);
    EXPECT_EQ(rowText(screen, 1), c.row);
    EXPECT_EQ(rowText(screen, 2), "");
    EXPECT_FALSE(keys.pollKey().has_value());
    // The cursor is hidden again on the way out by exception too, as it is after an accepted
    // answer.
    EXPECT_EQ(screen.cursorShape(), CursorShape::hidden);
  }
}

TEST_F(AnswerLine, KeysTypedAheadAnswerTheQuestion) {
  // Both answers are queued before the first question. The first call must stop reading at its
  // Enter, or the second would find its answer missing.
  type(keys, typing({"first", enter, "second", enter}));
  EXPECT_EQ(askAnswer(console, "A"), Text("first"));
  EXPECT_EQ(askAnswer(console, "B"), Text("second"));
  EXPECT_EQ(rowsText(screen, 1, 3), (std::vector<std::string>{"A? first", "B? second", ""}));
}

TEST_F(AnswerLine, EchoShowsControlCharactersAsGlyphs) {
  // The "\x1b" piece becomes character 27, which is Esc, so it erases both control characters and
  // the answer is empty. The second question leaves them in, and the cells hold the codes 1 and 26
  // themselves.
  EXPECT_EQ(ask("Q", {ctrl('A'), ctrl('Z'), "\x1b", enter}), Text(""));
  EXPECT_EQ(ask("Q", {ctrl('A'), ctrl('Z'), enter}), Text("\x01\x1a"));
  EXPECT_EQ(rowText(screen, 2), "Q? \x01\x1a");
}

}  // namespace
