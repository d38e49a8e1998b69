// The text console and the answer line on a real terminal: the title screen of vuzoviraz,
// questions and answers, the pending wrap, the break, and the terminal left as it was found.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/run_steps.h"

namespace e2e {
namespace {

// Ends at the question mark: the row text leaves out the blank after it, so a typed 3 makes the
// row firstQuestion + " 3" and the cursor waits at size + 2. The break test below relies on its 72
// characters.
const std::string firstQuestion = run::answeredRow(run::blankQuestion, "");
const std::string doubleQuestion = run::answeredRow(run::doubleQuestion, "");
const std::string title = "-----===== V U Z O V I R A Z =====-----";
/// Longer than the pause before the key prompt takes its key (keys typed earlier are lost).
constexpr milliseconds afterThePause{800};

/// The screen of vuzoviraz while it waits for the first answer, row by row.
std::string titleScreen() {
  // Indices count from 0 while the session's rows count from 1, so rows[6] is what waitForRow(7,
  // ...) looks for. Rows left empty still count in the comparison.
  std::vector<std::string> rows(25);
  rows[0] = std::string(20, ' ') + title;
  // 50 blanks put the text at column 51, and this line and the next are 20 characters long each;
  // the colour checks in the title test repeat both numbers and must change with them.
  rows[2] = std::string(50, ' ') + "March to April, 1991";
  rows[3] = std::string(50, ' ') + "Version 3H - 4/12/91";
  rows[6] = firstQuestion;
  std::string screen;
  // The newline goes between rows only: 25 rows give 24 newlines and none at the end, the form
  // screenText() is compared in throughout.
  for (std::size_t i = 0; i < rows.size(); ++i) screen += (i ? "\n" : "") + rows[i];
  return screen;
}

/// vuzoviraz in `dir`, in a terminal described by `options` (its program is filled in).
PtyOptions vuzoviraz(const TempDir& dir, PtyOptions options = {}) {
  // `options` is the function's own copy, so the caller's object stays as it was; a program or
  // working directory set in it beforehand is overwritten.
  options.program = vuzovirazBinary();
  options.workingDirectory = dir.path();
  return options;
}

/// The answer probe asking the questions `arguments` (see tests/e2e/probes/answer_probe.cpp).
PtyOptions probe(std::vector<std::string> arguments) {
  PtyOptions options;
  options.program = probeProgram("answer_probe");
  options.arguments = std::move(arguments);
  return options;
}

/// Expects `length` cells of row `row` from `column` on to show `cga` on black (the colour of
/// a blank cannot be seen, so only its background counts).
void expectColour(const PtySession& s, int row, int column, int length, int cga) {
  for (int c = column; c < column + length; ++c) {
    const Cell cell = s.cell(row, c);
    // A blank skips the colour check but not the background check, so a coloured bar behind the
    // text would still fail.
    if (cell.glyph != " ") {
      EXPECT_EQ(cell.shownIndex(), ansiIndex(cga)) << "row " << row << ", column " << c;
    }
    EXPECT_EQ(cell.background, (CellColour{CellColour::Kind::indexed, 0}))
        << "row " << row << ", column " << c;
  }
}

/// The terminals and locales the console must work in.
struct Terminal {
  const char* term;
  const char* lang;
  bool utf8;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Terminal; without it a failing case would be reported as the raw bytes of the struct.
void PrintTo(const Terminal& t, std::ostream* out) {
  *out << t.term << ' ' << t.lang;
}

// GoogleTest builds a new fixture for each test and parameter, so no case sees another's files.
// The directory is a member and the sessions are locals of the test body, so it outlives them.
class OnEveryTerminal : public testing::TestWithParam<Terminal> {
 protected:
  PtyOptions terminal() const {
    PtyOptions options;
    options.environment["TERM"] = GetParam().term;
    options.environment["LANG"] = GetParam().lang;
    options.utf8 = GetParam().utf8;
    return options;
  }
  TempDir dir;
};

// Cases are named by index, case0 to case3, because a parameter name may not hold the hyphen of
// "xterm-256color". Reordering the list therefore renames the tests.
INSTANTIATE_TEST_SUITE_P(Terminals, OnEveryTerminal,
                         testing::Values(Terminal{"xterm-256color", "C.UTF-8", true},
                                         Terminal{"screen", "C.UTF-8", true},
                                         Terminal{"linux", "C.UTF-8", true},
                                         Terminal{"xterm-256color", "C", false}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_P(OnEveryTerminal, TitleScreenShowsItsTextsInPlaceAndInColour) {
  PtySession s(vuzoviraz(dir, terminal()));
  // The question is the lowest text on the screen; waiting for it first keeps the whole-screen
  // comparison from seeing a half-drawn title.
  s.waitForRow(7, firstQuestion);
  EXPECT_EQ(s.screenText(), titleScreen());
  expectColour(s, 1, 21, static_cast<int>(title.size()), 14);
  expectColour(s, 3, 51, 20, 12);
  expectColour(s, 4, 51, 20, 12);
  expectColour(s, 7, 1, static_cast<int>(firstQuestion.size()), 7);
  const CursorState c = s.cursor();
  EXPECT_EQ(c.row, 7);
  EXPECT_EQ(c.column, static_cast<int>(firstQuestion.size()) + 2);  // after "? "
  EXPECT_TRUE(c.visible);
  EXPECT_EQ(c.shape, CursorShape::underline);
}

TEST_P(OnEveryTerminal, BreakAtAQuestionEndsWithTheKeyPromptAndRestoresTheTerminal) {
  PtySession s(vuzoviraz(dir, terminal()));
  s.waitForRow(7, firstQuestion);
  s.type("12");
  s.waitForRow(7, firstQuestion + " 12");
  s.type(keys::ctrlC);
  s.waitForRow(9, run::keyPrompt);
  // The question's 72 characters, a blank, "12" and "*Brea" make exactly 80; the remaining "k*"
  // falls on row 8, which is why the key prompt is awaited on row 9.
  EXPECT_EQ(s.rowText(7), firstQuestion + " 12*Brea");  // wrapped at column 80
  EXPECT_EQ(s.rowText(8), "k*");
  // A key sent before the pause is over would be lost and the program would go on waiting. The
  // running() check then shows that it waits for a key and does not end by itself.
  std::this_thread::sleep_for(afterThePause);
  EXPECT_TRUE(s.running());
  s.type("x");
  EXPECT_EQ(s.waitForExit(), 128 + SIGINT);  // ended by SIGINT, as Ctrl-C ends a command
  EXPECT_EQ(s.rowText(9), run::keyPrompt);   // the key is not echoed
  EXPECT_EQ(s.rowText(10), "");
  EXPECT_EQ(s.cursor().row, 10);
  EXPECT_EQ(s.cursor().column, 1);
  EXPECT_TRUE(s.cursor().visible);
  EXPECT_EQ(s.terminalMode(), s.initialMode());
}

TEST_P(OnEveryTerminal, QuittingAtTheFirstQuestionClearsTheScreenAndRestoresTheTerminal) {
  PtySession s(vuzoviraz(dir, terminal()));
  s.waitForRow(7, firstQuestion);
  s.type("-1");
  s.type(keys::enter);
  EXPECT_EQ(s.waitForExit(), 0);
  // 24 newlines and nothing else are 25 empty rows. The cursor is a block again here, though it
  // was an underline at the question.
  EXPECT_EQ(s.screenText(), std::string(24, '\n'));
  EXPECT_EQ(s.cursor().row, 1);
  EXPECT_TRUE(s.cursor().visible);
  EXPECT_EQ(s.cursor().shape, CursorShape::block);
  EXPECT_EQ(s.terminalMode(), s.initialMode());
}

TEST(Console, TypedAnswerFollowsTheQuestionAndTheNextQuestionComesBelow) {
  TempDir dir;
  PtySession s(vuzoviraz(dir));
  s.waitForRow(7, firstQuestion);
  s.type("3");
  s.waitForRow(7, firstQuestion + " 3");
  // With a question of 72 characters the blank is column 73, the 3 is column 74 and the cursor
  // stands in column 75, which is size + 3.
  EXPECT_EQ(s.cursor().column, static_cast<int>(firstQuestion.size()) + 3);
  s.type(keys::enter);
  // The question is the last of the new texts, so once it is there the explanation in rows 9 and
  // 10 can be read without a further wait.
  s.waitForText(doubleQuestion);
  EXPECT_EQ(s.rowText(8), "");
  EXPECT_EQ(s.rowText(9), "Do not select removal of double line spacing unless you know");
  expectColour(s, 9, 1, 10, 14);
  EXPECT_EQ(s.rowText(10), "all or part of the source file is double line spaced.");
  EXPECT_EQ(s.rowText(11), "");
  EXPECT_EQ(s.rowText(12), doubleQuestion);
  expectColour(s, 12, 1, 10, 7);
}

TEST(Console, ACommaOutsideQuotesAsksAgainAfterRedoFromStart) {
  TempDir dir;
  PtySession s(vuzoviraz(dir));
  s.waitForRow(7, firstQuestion);
  s.type("1,2");
  s.type(keys::enter);
  s.waitForRow(10, firstQuestion);
  EXPECT_EQ(s.rowText(7), firstQuestion + " 1,2");
  EXPECT_EQ(s.rowText(8), "");
  EXPECT_EQ(s.rowText(9), "Redo from start");
  EXPECT_EQ(s.cursor().row, 10);
  s.type("-1");
  s.type(keys::enter);
  EXPECT_EQ(s.waitForExit(), 0);
}

TEST(Console, ATerminalThatNeverAnswersTheCursorQueryCostsAFractionOfASecond) {
  TempDir dir;
  PtyOptions silent;
  silent.answerQueries = false;
  // Taken before the session is made, so the limit covers starting the program and drawing the
  // title as well as the wait for the reply.
  const auto started = Clock::now();
  PtySession s(vuzoviraz(dir, silent));
  s.waitForRow(7, firstQuestion);
  const auto took = Clock::now() - started;
  EXPECT_LT(took, milliseconds{800});
  EXPECT_EQ(s.screenText(), titleScreen());
  s.type("-1");
  s.type(keys::enter);
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(s.terminalMode(), s.initialMode());
}

// The answer line through the probe: keys as the terminal sends them, and the value that
// askAnswer returns, shown in brackets.
TEST(AnswerLine, KeysEditTheAnswerAndTheValueRuleApplies) {
  using namespace keys;
  // A control key sends its letter's place in the alphabet: A is 1, E is 5, U is 21 (0x15). In the
  // cases Ctrl-E erases from the cursor to the end, Ctrl-U empties the answer, and Ctrl-A is
  // entered as a character.
  constexpr std::string_view ctrlA = "\x01", ctrlE = "\x05", ctrlU = "\x15";
  const struct {
    std::vector<std::string_view> typed;  // Esc is typed alone
    // Outer blanks go unless quoted, and a missing closing quote keeps the trailing ones. Typing
    // overwrites until Insert is pressed; Right at the end adds a blank, and Backspace at the
    // start deletes the first character. Tab after one character adds 7 blanks, making b the
    // ninth.
    std::string value;
  } cases[] = {
      {{"  y  "}, "[y]"},
      {{}, "[]"},
      {{"   "}, "[]"},
      {{"\"a, b\""}, "[a, b]"},
      {{"\"ab  "}, "[ab  ]"},
      {{"abc", home, backspace}, "[bc]"},
      {{"abc", left, backspace}, "[ac]"},
      {{"abc", right, "d"}, "[abc d]"},
      {{"abc", left, left, "X"}, "[aXc]"},
      {{"abc", left, left, insert, "XY"}, "[aXYbc]"},
      {{"abc", esc, "d"}, "[d]"},
      {{"abc", ctrlU, "e"}, "[e]"},
      {{"abcd", home, del}, "[bcd]"},
      {{"abcd", home, right, ctrlE}, "[a]"},
      {{"hello world", ctrlLeft, "W"}, "[hello World]"},
      {{"a", tab, "b"}, "[a" + std::string(7, ' ') + "b]"},
      {{"ab", f1, up, "c"}, "[abc]"},
      {{"a", ctrlA}, "[a☺]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("value " + c.value);
    PtySession s(probe({"Name "}));
    s.waitForRow(1, "Name ?");
    // Arrow and function keys are sequences that begin with the Esc byte, so an Esc with other
    // bytes right behind it could be read as the start of one.
    for (const std::string_view key : c.typed) key == esc ? s.typeAlone(key) : s.type(key);
    s.type(enter);
    EXPECT_EQ(s.waitForExit(), 0);
    EXPECT_EQ(s.rowText(2), c.value);
  }
}

TEST(AnswerLine, RefusedAnswerShowsRedoFromStartAndOnlyThePromptAgain) {
  // As the expected screen shows, "=" prints a text, "@3,1" moves to a row and column, and a plain
  // argument is asked as a question.
  PtySession s(probe({"=Before the question", "@3,1", "Answer "}));
  s.waitForRow(3, "Answer ?");
  s.type("a,b");
  s.type(keys::enter);
  // Each refusal moves the question three rows down: the answer on row 3, an empty row, the
  // message on row 5, the prompt again on row 6, then on row 9.
  s.waitForRow(6, "Answer ?");
  s.type("\"x\"y");
  s.type(keys::enter);
  s.waitForRow(9, "Answer ?");
  s.type("ok");
  s.type(keys::enter);
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(s.screenText(),
            "Before the question\n\nAnswer ? a,b\n\nRedo from start\nAnswer ? "
            "\"x\"y\n\nRedo from start\nAnswer ? ok\n[ok]" +
                std::string(15, '\n'));
}

TEST(AnswerLine, APromptEndingInColumn80StartsTheAnswerOnTheNextRow) {
  PtySession s(probe({"@1,77", "ab"}));  // "ab? " fills columns 77 to 80
  s.waitForRow(1, std::string(76, ' ') + "ab?");
  // The row text cannot show the blank in column 80, so only the cursor's place tells that the
  // answer starts on row 2.
  s.waitForCursor(2, 1);
  s.type("xyz");
  s.waitForRow(2, "xyz");
  s.type(keys::enter);
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(s.rowText(3), "[xyz]");
}

TEST(AnswerLine, AFullRowLeavesThePendingWrapWithoutAnEmptyRow) {
  // A terminal that has filled column 80 holds the wrap back until the next character. A line end
  // handled wrongly there would leave row 2 empty and put the question on row 3.
  const std::string full(80, '#');
  PtySession s(probe({"=" + full, "Q "}));
  s.waitForRow(2, "Q ?");
  EXPECT_EQ(s.rowText(1), full);
  s.type(keys::enter);
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(s.rowText(3), "[]");
}

TEST(AnswerLine, TheEchoWrapsAtColumn80AndTheCursorNeverWaitsThere) {
  PtySession s(probe({"P "}));  // "P ? ": the answer starts in column 5
  s.waitForRow(1, "P ?");
  s.type(std::string(76, 'a'));  // up to column 80
  s.waitForRow(1, "P ? " + std::string(76, 'a'));
  // Left to itself a terminal would keep the cursor in column 80 after the 76th letter (4 + 76 =
  // 80), so this position has to be brought about by the program.
  s.waitForCursor(2, 1);
  s.type("bc");
  s.waitForRow(2, "bc");
  s.type(keys::enter);
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(s.rowText(3), "[" + std::string(76, 'a') + "bc]");
}

TEST(AnswerLine, The256thCharacterIsRefusedWithTheBell) {
  PtySession s(probe({"N "}));
  s.waitForRow(1, "N ?");
  s.type(std::string(255, 'x'));  // 76 + 80 + 80 + 19 characters
  s.waitForRow(4, std::string(19, 'x'));
  s.waitForCursor(4, 20);
  // Counted only after the cursor has settled behind the 255th character, so that a bell rung by
  // the accepted ones could not pass for the refusal.
  const int bells = s.bellCount();
  s.type("y");
  s.waitFor("the bell", [&] { return s.bellCount() > bells; });
  s.type(keys::enter);
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(s.rowText(4), std::string(19, 'x'));
  // The brackets make 257 characters, three full rows and 17 more, hence four rows joined.
  const std::string value = s.rowText(5) + s.rowText(6) + s.rowText(7) + s.rowText(8);
  EXPECT_EQ(value, "[" + std::string(255, 'x') + "]");
}

TEST(AnswerLine, AKeyThatCannotBeEnteredRingsTheBellAndChangesNothing) {
  const struct {
    const char* lang;
    // The literals are split before "b" because \x takes as many hexadecimal digits as follow, and
    // b is one: "\x80b" would be a single escape.
    std::string typed;
    int bells;
    std::string value;  // as the terminal shows it
  } cases[] = {
      {"C.UTF-8", "a\u20ac\u4e2d" "b", 2, "[ab]"},  // the euro sign and a CJK character
      {"C.UTF-8", "a\u00e9" "b", 0, "[a\u00e9" "b]"},
      // The C locale takes bytes 128 to 255 as they are (the terminal shows ASCII stand-ins).
      {"C", "a\x82\x80" "b", 0, "[aeCb]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang + (" " + c.value));
    PtyOptions options = probe({"Name "});
    options.environment["LANG"] = c.lang;
    options.utf8 = std::string_view(c.lang) == "C.UTF-8";
    PtySession s(options);
    s.waitForRow(1, "Name ?");
    s.type(c.typed);
    s.type(keys::enter);
    EXPECT_EQ(s.waitForExit(), 0);
    // Read after the exit, when no more output can come, so the exact count also rules out extra
    // bells.
    EXPECT_EQ(s.bellCount(), c.bells);
    EXPECT_EQ(s.rowText(2), c.value);
  }
}

TEST(AnswerLine, BreakShowsBreakAtTheEditingPlaceAndWaitsForOneKeyAfterAPause) {
  PtySession s(probe({"Name "}));
  s.waitForRow(1, "Name ?");
  s.type("abc");
  s.type(keys::left);
  s.type(keys::left);
  s.type(keys::ctrlC);
  s.waitForRow(2, run::keyPrompt);
  s.type("a");  // typed during the pause: discarded
  std::this_thread::sleep_for(afterThePause);
  EXPECT_TRUE(s.running());
  // Two steps left from the end of "abc" put the cursor on the b; *Break* is written from there
  // over "bc".
  EXPECT_EQ(s.rowText(1), "Name ? a*Break*");
  s.type(keys::enter);
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(s.screenText(),
            "Name ? a*Break*\n" + std::string(run::keyPrompt) + std::string(23, '\n'));
  EXPECT_EQ(s.cursor().row, 3);
  EXPECT_EQ(s.terminalMode(), s.initialMode());
}

}  // namespace
}  // namespace e2e
