// Stopping and continuing vuzoviraz under a shell's job control (the job_shell probe): while
// stopped the terminal is as the program found it; continued in the foreground the program
// draws the whole screen again and carries on where it was; continued in the background it
// leaves the terminal alone until it is in the foreground again.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/fifo_feed.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/run_steps.h"

namespace e2e {
namespace {

using namespace run;

constexpr std::string_view stopped = "[1]+ Stopped";

/// `options` run as the foreground job of the job_shell probe.
PtyOptions asJob(PtyOptions options) {
  options.arguments.insert(options.arguments.begin(), options.program);
  options.program = probeProgram("job_shell");
  return options;
}

pid_t jobPid(const TempDir& dir) {
  return static_cast<pid_t>(std::stol(dir.read("job.pid")));
}

/// Every cell (glyph, colour, blinking, background) and the cursor, as text to compare.
std::string screenCells(const PtySession& s) {
  std::string all;
  for (int row = 1; row <= s.rows(); ++row) {
    for (int column = 1; column <= s.columns(); ++column) {
      const Cell cell = s.cell(row, column);
      all += cell.glyph + "/" + std::to_string(cell.shownIndex()) + (cell.blink ? "b" : "") +
             "/" + std::to_string(cell.background.index) + " ";
    }
    all += '\n';
  }
  const CursorState cursor = s.cursor();
  all += "cursor " + std::to_string(cursor.row) + "," + std::to_string(cursor.column) +
         (cursor.visible ? " shown " : " hidden ") +
         std::to_string(static_cast<int>(cursor.shape));
  return all;
}

/// How the job is stopped: Ctrl-Z typed at the terminal, or SIGTSTP from outside.
enum class StopBy { ctrlZ, signal };

/// Stops the job and expects the terminal as the program found it.
void stopAndExpectTheTerminalAsFound(PtySession& s, const TempDir& dir,
                                     StopBy how = StopBy::signal) {
  if (how == StopBy::ctrlZ) {
    s.type(keys::ctrl('Z'));
  } else {
    ::kill(jobPid(dir), SIGTSTP);
  }
  s.waitForText(stopped);
  EXPECT_EQ(s.terminalMode(), s.initialMode());
  EXPECT_TRUE(s.cursor().visible);
}

struct Continuation {
  const char* name;
  /// Whether the job goes on in the background first, where a key read stops it again.
  bool inTheBackgroundFirst;
};
void PrintTo(const Continuation& c, std::ostream* out) {
  *out << c.name;
}

class StoppedAtAQuestion : public ::testing::TestWithParam<Continuation> {};

INSTANTIATE_TEST_SUITE_P(Suspend, StoppedAtAQuestion,
                         ::testing::Values(Continuation{"InTheForeground", false},
                                           Continuation{"InTheBackgroundThenTheForeground", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(StoppedAtAQuestion, KeepsTheTypedAnswerAndTheScreenCellForCell) {
  TempDir dir;
  dir.write("memo.txt", crlfLines({"  hello", "    world"}));
  PtySession s(asJob(vuzovirazIn(dir)));
  waitForQuestion(s, blankQuestion);
  s.type("3");
  s.waitForText(answeredRow(blankQuestion, "3"));
  s.waitForQuiet();
  const std::string before = screenCells(s);

  // Ctrl-Z typed stops the job as it would in the terminal's own mode.
  stopAndExpectTheTerminalAsFound(s, dir, StopBy::ctrlZ);
  if (GetParam().inTheBackgroundFirst) {
    s.type("bg\r");
    s.waitForQuiet(milliseconds{300});
    EXPECT_EQ(s.terminalMode(), s.initialMode()) << "raw mode taken in the background";
    EXPECT_TRUE(s.screenContains(stopped)) << "drawn in the background";
  }
  s.type("fg\r");  // in the background, the key read stops the job again first
  s.waitFor("the screen drawn again", [&] { return screenCells(s) == before; });
  EXPECT_FALSE(s.terminalMode().canonical()) << "raw again";

  s.type(keys::enter);
  answer(s, doubleQuestion, "");
  answer(s, printQuestion, "");
  answer(s, sourceQuestion, "memo.txt");
  answer(s, destinationQuestion, "");
  answer(s, confirmQuestion, "y");
  answer(s, marginQuestion, "");
  EXPECT_EQ(quit(s), 0);
  EXPECT_EQ(s.terminalMode(), s.initialMode());
  EXPECT_EQ(dir.read("memo.kvp"), crlfLines({"hello", "  world"}));
}

// On the alternate screen, a stop leaves it, so that the shell's own screen shows its line;
// the continue enters it again and draws the whole screen there, as it was.
TEST(Suspend, OnTheAlternateScreenAStopLeavesItAndTheContinueComesBack) {
  TempDir dir;
  PtyOptions options = vuzovirazIn(dir);
  options.arguments = {"--alternate-screen"};
  PtySession s(asJob(options));
  waitForQuestion(s, blankQuestion);
  s.type("3");
  s.waitForText(answeredRow(blankQuestion, "3"));
  s.waitForQuiet();
  const std::string before = screenCells(s);
  stopAndExpectTheTerminalAsFound(s, dir);
  EXPECT_FALSE(s.screenContains("V U Z O V I R A Z")) << "the shell's screen while stopped";
  s.type("fg\r");
  s.waitFor("the screen drawn again", [&] { return screenCells(s) == before; });
  s.type(keys::backspace);
  s.type("-1\r");  // quits
  EXPECT_EQ(s.waitForExit(), 0);
  const std::string out = s.output();
  constexpr std::string_view enter = "\x1b[?1049h";  // DECSET 1049
  constexpr std::string_view leave = "\x1b[?1049l";  // DECRST 1049
  std::size_t enters = 0;
  std::size_t leaves = 0;
  for (std::size_t at = out.find(enter); at != std::string::npos; at = out.find(enter, at + 1)) {
    ++enters;
  }
  for (std::size_t at = out.find(leave); at != std::string::npos; at = out.find(leave, at + 1)) {
    ++leaves;
  }
  EXPECT_EQ(enters, 2u) << "at the take-over and the continue";
  EXPECT_EQ(leaves, 2u) << "at the stop and the end";
  EXPECT_EQ(s.terminalMode(), s.initialMode());
}

TEST(Suspend, WithoutAShellToContinueItTheStopIsDroppedAndTheQuestionGoesOn) {
  // Started directly as its session's leader, the program's process group is orphaned: the
  // kernel drops the stop, and the program takes the terminal straight back.
  TempDir dir;
  PtySession s(vuzovirazIn(dir));
  waitForQuestion(s, blankQuestion);
  s.type("3");
  s.waitForText(answeredRow(blankQuestion, "3"));
  s.waitForQuiet();
  const std::string before = screenCells(s);
  const std::size_t written = s.bytesWritten();
  ::kill(s.pid(), SIGTSTP);
  // The terminal given back, then the whole screen drawn again: far more than the former.
  s.waitFor("the screen drawn again", [&] { return s.bytesWritten() > written + 200; });
  s.waitFor("the screen as before", [&] { return screenCells(s) == before; });
  EXPECT_TRUE(s.running());
  EXPECT_FALSE(s.terminalMode().canonical()) << "raw again";
  s.type(keys::enter);
  waitForQuestion(s, doubleQuestion);
}

TEST(Suspend, AnEndInTheBackgroundLeavesTheTerminalAsTheShellHasIt) {
  TempDir dir;
  PtySession s(asJob(vuzovirazIn(dir)));
  waitForQuestion(s, blankQuestion);
  stopAndExpectTheTerminalAsFound(s, dir);
  s.type("bg\r");
  s.waitForQuiet();
  const std::size_t before = s.bytesWritten();
  ::kill(jobPid(dir), SIGTERM);
  EXPECT_EQ(s.waitForExit(), 128 + SIGTERM) << "ended by the signal, not stopped again";
  EXPECT_EQ(s.bytesWritten(), before) << "written from the background";
  EXPECT_EQ(s.terminalMode(), s.initialMode());
}

// Stopped while the survey waits for its source and continued in the background, the run
// meets an error there; its report is the background job's own words on the shell's screen,
// and the next source runs on in the background as a stopped run would: it draws nothing
// and asks the terminal nothing (whose answer the shell would read), and ends there.
TEST(Suspend, AReportInTheBackgroundLeavesTheNextSourceInTheBackground) {
  TempDir dir;
  dir.write("B.TXT", crlfLines({"  second", "    file"}));
  FifoFeed feed(dir.path() / "F");
  PtyOptions options = vuzovirazIn(dir);
  options.arguments = {"--yes", "-m1", "F", "B.TXT"};
  PtySession s(asJob(options));
  ASSERT_TRUE(feed.open());
  s.waitForText(escHint);  // the survey waits for the source's first bytes
  stopAndExpectTheTerminalAsFound(s, dir);
  s.type("bg\r");
  s.waitForQuiet();
  const std::size_t before = s.output().size();
  ASSERT_TRUE(feed.write(std::string(40000, 'a') + "\r\n"));  // too long a line: error 5
  feed.close();
  EXPECT_EQ(s.waitForExit(), 5) << s.screenText();
  const std::string background = s.output().substr(before);
  EXPECT_NE(background.find("Illegal function call"), std::string::npos) << s.screenText();
  EXPECT_EQ(background.find("\x1b[6n"), std::string::npos) << "the cursor asked for";
  EXPECT_EQ(background.find(escHint), std::string::npos) << "drawn in the background";
  EXPECT_EQ(dir.read("b.kvp"), crlfLines({"second", "  file"}));
  EXPECT_EQ(s.terminalMode(), s.initialMode());
}

TEST(Suspend, DuringASlowPassTheRunGoesOnAndWritesEveryLine) {
  for (const StopBy how : {StopBy::signal, StopBy::ctrlZ}) {
    SCOPED_TRACE(how == StopBy::ctrlZ ? "Ctrl-Z" : "SIGTSTP");
    TempDir dir;
    std::vector<std::string> lines;
    for (int i = 1; i <= 20000; ++i) lines.push_back("line " + std::to_string(i) + " of a long file");
    const std::string whole = crlfLines(lines);
    dir.write("memo.txt", whole);
    PtySession s(asJob(printingSlowly(dir)));
    startPrintingPass(s);
    stopAndExpectTheTerminalAsFound(s, dir, how);
    s.type("fg\r");
    releasePrinter(dir);
    waitForQuestion(s, quitQuestion, milliseconds{30000});
    // Drawn whole again: the shell's words are gone, and rows 1 to 24 scroll under the hint.
    EXPECT_FALSE(s.screenContains(stopped)) << s.screenText();
    EXPECT_EQ(s.rowText(25), escHint);
    EXPECT_EQ(quit(s), 0);
    EXPECT_TRUE(dir.read("memo.kvp") == whole);
    EXPECT_EQ(s.terminalMode(), s.initialMode());
  }
}

TEST(Suspend, UnderAnInteractiveShellCtrlZAndFgKeepTheAnswerTypedSoFar) {
  TempDir dir;
  PtyOptions options = vuzovirazIn(dir);
  options.program = "/bin/bash";
  options.arguments = {"--norc", "--noprofile", "-i"};
  options.environment["PS1"] = "[$?]> ";
  PtySession s(options);
  s.waitForText("[0]>");
  s.type(shellWord(vuzovirazBinary()) + "\r");
  waitForQuestion(s, blankQuestion);
  s.type("3");
  s.waitForText(answeredRow(blankQuestion, "3"));
  s.waitForQuiet();
  const std::string before = screenCells(s);
  s.type(keys::ctrl('Z'));
  s.waitForText("Stopped");  // the shell's own words on the terminal given back
  s.type("fg\r");
  s.waitFor("the screen drawn again", [&] { return screenCells(s) == before; });
  s.type("1\r");  // the answer typed before the stop goes on: 31
  waitForQuestion(s, doubleQuestion);
  EXPECT_TRUE(s.screenContains(std::string(answeredRow(blankQuestion, "31"))));
}

TEST(Suspend, WhereSigtstpWasIgnoredCtrlZIsCharacter26OfTheAnswer) {
  TempDir dir;
  PtyOptions options = vuzovirazIn(dir);
  options.arguments = {"-c", "trap '' TSTP; exec \"$0\"", options.program};
  options.program = "/bin/sh";
  PtySession s(options);
  waitForQuestion(s, blankQuestion);
  s.type(keys::ctrl('Z'));
  s.waitForText(answeredRow(blankQuestion, "\u2192"));
  EXPECT_TRUE(s.running());
}

}  // namespace
}  // namespace e2e
