// The harness itself, on plain shell programs: what they write reaches the emulated screen
// with its colours and cursor, keys reach them, and the terminal answers its queries.
#include "tests/e2e/harness.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>

namespace e2e {
namespace {

/// Runs `script` with /bin/sh in a fresh terminal.
PtyOptions shell(std::string script) {
  PtyOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", std::move(script)};
  return options;
}

TEST(PtySession, ShowsTextColoursAndAttributesAsTheTerminalDrawsThem) {
  // Waiting for the exit first means the whole output is drawn, so the checks below need no waits.
  // The octal bytes at the end are the UTF-8 form of one glyph, which takes a single cell: "plain"
  // fills columns 1 to 5, Y, R and B columns 6 to 8, the space column 9 and the shade column 10.
  PtySession s(shell(R"(printf 'plain\033[33mY\033[1;31;40mR\033[0;5;94mB\033[0m \342\226\222')"));
  ASSERT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(s.rowText(1), "plainYRB ▒");
  EXPECT_EQ(s.cell(1, 1).foreground.kind, CellColour::Kind::defaultColour);
  EXPECT_EQ(s.cell(1, 1).shownIndex(), -1);

  const Cell yellow = s.cell(1, 6);
  EXPECT_EQ(yellow.glyph, "Y");
  EXPECT_EQ(yellow.foreground, (CellColour{CellColour::Kind::indexed, 3}));
  EXPECT_FALSE(yellow.bold);

  const Cell boldRed = s.cell(1, 7);
  EXPECT_TRUE(boldRed.bold);
  EXPECT_EQ(boldRed.foreground.index, 1);
  // The cell keeps the index the program chose, 1, and only shownIndex() applies the bold lift: 1
  // + 8 = 9.
  EXPECT_EQ(boldRed.shownIndex(), 9);
  // An explicit black background is held as index 0, distinct from the default background that the
  // yellow cell keeps.
  EXPECT_EQ(boldRed.background, (CellColour{CellColour::Kind::indexed, 0}));
  EXPECT_EQ(yellow.background.kind, CellColour::Kind::defaultColour);

  const Cell blinkingBlue = s.cell(1, 8);
  EXPECT_TRUE(blinkingBlue.blink);
  EXPECT_FALSE(blinkingBlue.bold);
  // Code 94 picks bright blue directly, 8 + 4 = 12, so no bold is involved; the leading 0 in the
  // sequence has cleared the bold of the R.
  EXPECT_EQ(blinkingBlue.shownIndex(), 12);

  EXPECT_EQ(s.cell(1, 9).glyph, " ");
  EXPECT_EQ(s.cell(1, 10).glyph, "▒");
  // Nothing was ever written here, yet the cell reads the same as the space printed in column 9.
  EXPECT_EQ(s.cell(1, 11).glyph, " ");
}

TEST(PtySession, FollowsCursorMovesVisibilityAndShape) {
  PtySession s(shell(R"(printf '\033[10;20Hhere\033[?25l\033[4 q')"));
  ASSERT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(s.rowText(10), std::string(19, ' ') + "here");
  const CursorState c = s.cursor();
  EXPECT_EQ(c.row, 10);
  // Four letters from column 20 leave the cursor one past the last of them: 20 + 4 = 24.
  EXPECT_EQ(c.column, 24);
  EXPECT_FALSE(c.visible);
  EXPECT_EQ(c.shape, CursorShape::underline);
  EXPECT_FALSE(c.blinking);
}

TEST(PtySession, HasAnAlternateScreenThatTakesItsTextAwayWhenLeft) {
  // Switching screens leaves the cursor after "main", so it is sent home before "alt" is printed;
  // the sleep keeps the alternate screen up long enough for the wait to see it.
  PtySession s(shell(R"(printf 'main\033[?1049h\033[Halt'; sleep 0.2; printf '\033[?1049l')"));
  s.waitForRow(1, "alt");
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(s.rowText(1), "main");
}

TEST(PtySession, StartsWithAVisibleBlinkingBlockCursorAtHome) {
  PtySession s(shell("exit 0"));
  ASSERT_EQ(s.waitForExit(), 0);
  const CursorState c = s.cursor();
  EXPECT_EQ(c.row, 1);
  EXPECT_EQ(c.column, 1);
  EXPECT_TRUE(c.visible);
  EXPECT_EQ(c.shape, CursorShape::block);
}

TEST(PtySession, HoldsThePendingWrapInColumn80) {
  // The format pads 0 to 79 digits, so X fills column 80. The cursor then stays on that column,
  // and only the next character, Y, moves to row 2.
  PtySession s(shell(R"(printf '%079dX' 0; sleep 0.2; printf 'Y')"));
  s.waitForRow(1, std::string(79, '0') + "X");
  EXPECT_EQ(s.cursor().column, 80);
  s.waitForRow(2, "Y");
  EXPECT_EQ(s.cursor().row, 2);
  EXPECT_EQ(s.cursor().column, 2);
  EXPECT_EQ(s.waitForExit(), 0);
}

TEST(PtySession, ScreenTextJoinsAllRowsTrimmed) {
  PtySession s(shell(R"(printf 'one  \r\n\r\nthree'; printf '\033[25;1Hlast')"));
  ASSERT_EQ(s.waitForExit(), 0);
  // Going from row 3 to row 25 takes 22 line feeds, the 21 empty rows between them included.
  EXPECT_EQ(s.screenText(), "one\n\nthree" + std::string(22, '\n') + "last");
  EXPECT_TRUE(s.screenContains("hre"));
  EXPECT_FALSE(s.screenContains("one\n"));
}

TEST(PtySession, CountsBytesAndBells) {
  PtySession s(shell(R"(printf 'abc\a\a')"));
  ASSERT_EQ(s.waitForExit(), 0);
  // Three letters and two bells. The text has no line feed, which the terminal's output processing
  // could expand and so change the count.
  EXPECT_EQ(s.bytesWritten(), 5u);
  EXPECT_EQ(s.output(), "abc\a\a");
  EXPECT_EQ(s.bellCount(), 2);
}

TEST(PtySession, TypedKeysReachTheProgramAndItsExitStatusComesBack) {
  PtySession s(shell(R"(printf 'name? '; read line; printf 'got:%s' "$line"; exit 3)"));
  s.waitForText("name?");
  // The prompt has been seen by now, so the shell is at or about to reach its read; the cooked
  // mode turns the carriage return of Enter into the line feed that ends the line.
  s.type("hello");
  s.type(keys::enter);
  s.waitForText("got:hello");
  EXPECT_EQ(s.rowText(1), "name? hello");  // echoed by the terminal's cooked mode
  EXPECT_EQ(s.waitForExit(), 3);
}

TEST(PtySession, ReportsASignalAs128PlusItsNumber) {
  PtySession s(shell("kill -TERM $$"));
  EXPECT_EQ(s.waitForExit(), 128 + SIGTERM);
}

// Sends the cursor position query and shows the reply (or nothing) as cat -v prints it.
constexpr const char* askCursorPosition =
    R"(stty raw -echo min 0 time 5; printf '\033[5;7H\033[6n';)"
    R"( r=$(dd bs=1 count=6 2>/dev/null); printf '\033[H'; printf 'reply:%s.' "$r" | cat -v)";

TEST(PtySession, AnswersTheCursorPositionQuery) {
  PtySession s(shell(askCursorPosition));
  ASSERT_EQ(s.waitForExit(), 0);
  // The reply is ESC [ 5 ; 7 R, six bytes, which is why dd reads six; cat -v prints the ESC as ^[.
  EXPECT_EQ(s.rowText(1), "reply:^[[5;7R.");
  EXPECT_EQ(s.answerBytes(), 6u);
}

TEST(PtySession, CanPlayATerminalThatNeverAnswers) {
  PtyOptions options = shell(askCursorPosition);
  options.answerQueries = false;
  PtySession s(options);
  ASSERT_EQ(s.waitForExit(), 0);
  // With "min 0 time 5" a read gives up after half a second without input, so dd ends empty-handed
  // instead of hanging.
  EXPECT_EQ(s.rowText(1), "reply:.");
  EXPECT_EQ(s.answerBytes(), 6u);  // what it would have said
}

TEST(PtySession, GivesTheTerminalItsSizeEnvironmentAndDirectory) {
  TempDir dir;
  PtyOptions options = shell(R"(stty size; printf '%s %s %s\n' "$TERM" "$LANG" "${LC_ALL-none}";)"
                             R"( pwd)");
  options.environment["TERM"] = "linux";
  options.environment["LANG"] = "C";
  options.environment["LC_ALL"] = "C.UTF-8";
  options.unset = {"LC_ALL"};  // an explicit setting wins over the removal
  options.workingDirectory = dir.path();
  PtySession s(options);
  ASSERT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(s.rowText(1), "25 80");
  EXPECT_EQ(s.rowText(2), "linux C C.UTF-8");
  // The temporary directory may be reached through a symbolic link, while pwd can print the
  // resolved path, so the expected path is resolved too.
  EXPECT_EQ(s.rowText(3), std::filesystem::canonical(dir.path()).string());
}

TEST(PtySession, RemovesLocaleAndColourOverridesByDefault) {
  ::setenv("NO_COLOR", "1", 1);
  // NO_COLOR has to be set while the session is constructed, since the program starts there; it
  // can be dropped from the test's environment straight after. The "-unset" form without a colon
  // tells a removed variable from an empty one.
  PtySession s(shell(R"(printf '%s|%s|%s|%s' "${LC_ALL-unset}" "${NO_COLOR-unset}" "$TERM")"
                     R"( "$LANG")"));
  ::unsetenv("NO_COLOR");
  ASSERT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(s.rowText(1), "unset|unset|xterm-256color|C.UTF-8");
}

TEST(PtySession, KeepsTheTerminalModeReadableAfterTheProgramEnds) {
  PtySession s(shell("stty raw -echo"));
  EXPECT_TRUE(s.initialMode().canonical());
  EXPECT_TRUE(s.initialMode().echoes());
  ASSERT_EQ(s.waitForExit(), 0);
  const TerminalMode after = s.terminalMode();
  EXPECT_NE(after, s.initialMode());
  EXPECT_FALSE(after.canonical());
  EXPECT_FALSE(after.echoes());
  EXPECT_FALSE(after.signals());

  PtySession tidy(shell(R"(saved=$(stty -g); stty raw -echo; stty "$saved")"));
  ASSERT_EQ(tidy.waitForExit(), 0);
  // Equality covers all four flag words and the control characters, so a program that restores
  // only part of the mode would fail here.
  EXPECT_EQ(tidy.terminalMode(), tidy.initialMode());
}

TEST(PtySession, ATimedOutWaitNamesTheCallerAndShowsTheScreen) {
  PtySession s(shell(R"(printf 'something else'; sleep 5)"));
  s.waitForText("something");
  try {
    s.waitForText("never", milliseconds{100});
    FAIL() << "the wait did not time out";
  } catch (const WaitTimeout& timeout) {
    const std::string message = timeout.what();
    EXPECT_NE(message.find("harness_test.cpp:"), std::string::npos) << message;
    EXPECT_NE(message.find("\"never\""), std::string::npos) << message;
    // Pins the layout of the screen dump: row number, bar, trimmed row text.
    EXPECT_NE(message.find(" 1 |something else\n"), std::string::npos) << message;
  }
  EXPECT_THROW(s.waitForExit(milliseconds{100}), WaitTimeout);
  EXPECT_TRUE(s.running());
}  // the session kills the sleeping shell here

TEST(PtySession, WaitsForTheOutputToPause) {
  PtySession s(shell(R"(for i in 1 2 3 4 5 6; do printf "$i"; sleep 0.1; done; sleep 5)"));
  s.waitForText("1");
  // A pause of 300 ms cannot fit while digits come about every 100 ms, and the 250 ms limit runs
  // out first. The next wait has the default limit, so it outlasts the remaining digits and
  // returns after the 6.
  EXPECT_THROW(s.waitForQuiet(milliseconds{300}, milliseconds{250}), WaitTimeout);
  s.waitForQuiet(milliseconds{300});
  EXPECT_EQ(s.rowText(1), "123456");
}

TEST(PtySession, RefusesAProgramThatCannotStart) {
  PtyOptions options;
  options.program = "/nonexistent/program";
  // The braces matter: with parentheses the statement would declare a variable named options
  // instead of constructing a session from it.
  EXPECT_THROW(PtySession{options}, std::runtime_error);
}

TEST(AnsiIndex, MapsTheProgramsColourNumbersToThePalette) {
  // The two orders swap the blue and red bits: 1 and 4 change places, as do 3 and 6, while 2 and 5
  // stay. Bright colours follow the same rule plus 8, so 9 gives 4 + 8 = 12. From 16 on, 16 is
  // taken off first: 30 becomes 14, then 11.
  const struct {
    int cga, ansi;
  } cases[] = {{0, 0},   {1, 4},   {2, 2},  {3, 6},   {4, 1},   {5, 5},  {6, 3},
               {7, 7},   {8, 8},   {9, 12}, {10, 10}, {11, 14}, {12, 9}, {13, 13},
               {14, 11}, {15, 15}, {16, 0}, {30, 11}, {31, 15}};
  for (const auto& c : cases) EXPECT_EQ(ansiIndex(c.cga), c.ansi) << "colour " << c.cga;
}

TEST(TempDir, HoldsFilesUntilItGoesAway) {
  // Declared outside the block so that the path outlives the directory object and can be checked
  // after its destructor has run.
  std::filesystem::path where;
  {
    TempDir dir;
    where = dir.path();
    EXPECT_TRUE(std::filesystem::is_directory(where));
    dir.write("a.txt", "one\r\ntwo");
    // The CR LF must come back byte for byte, since tests compare line ends through these two
    // methods.
    EXPECT_EQ(dir.read("a.txt"), "one\r\ntwo");
    EXPECT_EQ(dir.read("missing"), "");
  }
  EXPECT_FALSE(std::filesystem::exists(where));
}

}  // namespace
}  // namespace e2e
