// vuzoviraz on a real terminal with its answers from a pipe: the run goes to its end, or shows
// on the terminal until the input ends, and the terminal mode is as the program found it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/plain_run.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace plain;

// ---- Answers from a pipe, the screen on a real terminal ----

/// vuzoviraz in `dir` on the harness's terminal, its standard input a pipe fed `answers`.
PtyOptions answersFromPipe(const TempDir& dir, std::string_view answers) {
  PtyOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", "printf '" + std::string(answers) + "' | exec " + vuzovirazBinary()};
  options.workingDirectory = dir.path();
  return options;
}

TEST_F(Script, AnswersFromAPipeRunToTheEndOnTheTerminal) {
  PtySession s(answersFromPipe(dir, typicalAnswers()));
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_TRUE(dir.read("memo.kvp") == cleanedMemo) << dir.read("memo.kvp");
  EXPECT_EQ(s.screenText(), std::string(24, '\n'));  // the normal end clears the screen
  EXPECT_EQ(s.terminalMode(), s.initialMode());
  EXPECT_TRUE(s.cursor().visible);
}

TEST_F(Script, AnswersFromAPipeShowTheRunOnTheTerminalUntilTheInputEnds) {
  // Without the answer to the last question the input ends there: a break, with no key
  // prompt, since standard input is not the terminal.
  std::string answers = typicalAnswers();
  answers.pop_back();
  PtySession s(answersFromPipe(dir, answers));
  EXPECT_EQ(s.waitForExit(), 1);  // the answers ran out
  std::vector<std::string> rows{"Files OPEN"};
  rows.insert(rows.end(), memoProcessingRows.begin(), memoProcessingRows.end());
  rows.back() += " *Break*";
  // Standard error, the terminal too, is told on the rows below.
  const std::vector<std::string> told = echoRows(inputEndedAt(run::quitQuestion));
  rows.insert(rows.end(), told.begin(), told.end());
  rows.resize(24);
  rows.push_back(std::string(run::escHint));
  std::string screen = joinedLines(rows);
  screen.pop_back();
  EXPECT_EQ(s.screenText(), screen);
  EXPECT_TRUE(dir.read("memo.kvp") == cleanedMemo) << dir.read("memo.kvp");
  EXPECT_EQ(s.terminalMode(), s.initialMode());
}

}  // namespace
}  // namespace e2e
