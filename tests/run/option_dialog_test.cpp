/*
 * Runs the option dialog on scripted keys and checks the result, the options it fills, the rows it
 * shows and the errors it throws. Each case gets a fresh console, so no keys or screen rows carry
 * over. A script must hold an answer for each question reached, because waiting for a key once it
 * is empty throws std::logic_error.
 */
#include "run/option_dialog.h"

#include <gtest/gtest.h>

#include "../support/test_console.h"
#include "base/run_error.h"
#include "run/run_options.h"

namespace {

struct DialogCase {
  const char* typed;  // the answers, each ended by "\r"
  StageResult result;
  // The first answer rounded to an integer, halves going to the even neighbour: 2.5 gives 2 and
  // 3.5 gives 4. Removing double spacing raises it, so 2 followed by "yes" gives 3.
  int blankLimit;
  const char* removeDoubleSpacing;
  const char* printMode;
  // Empty after print mode T or a quit; print mode N sets Y without asking, and only Y takes a
  // further answer, which defaults to N.
  const char* writeFile;
};

TEST(OptionDialog, FillsTheOptionsFromTheAnswers) {
  const DialogCase cases[] = {
      {"\r\r\r", StageResult::goOn, 2, "N", "N", "Y"},
      {"-1\r", StageResult::quit, -1, "", "", ""},
      {"-3\r", StageResult::quit, -3, "", "", ""},
      {"0\r\r", StageResult::goOn, 0, "N", "N", "Y"},
      {"2.5\r\r\r", StageResult::goOn, 2, "N", "N", "Y"},
      {"3.5\r\r\r", StageResult::goOn, 4, "N", "N", "Y"},
      {"-0.4\r\r", StageResult::goOn, 0, "N", "N", "Y"},
      {"abc\r\r", StageResult::goOn, 0, "N", "N", "Y"},
      {"2\ryes\r\r", StageResult::goOn, 3, "Y", "N", "Y"},
      {"2\rYes please\r\r", StageResult::goOn, 3, "Y", "N", "Y"},
      {"2\rja\r\r", StageResult::goOn, 2, "N", "N", "Y"},
      {"2\r\rt\r", StageResult::goOn, 2, "N", "T", ""},
      {"2\r\rT\r", StageResult::goOn, 2, "N", "T", ""},
      {"2\r\rn\r", StageResult::goOn, 2, "N", "N", "Y"},
      {"2\r\rq\r", StageResult::goOn, 2, "N", "N", "Y"},
      {"2\r\ry\r\r", StageResult::goOn, 2, "N", "Y", "N"},
      {"2\r\ry\ry\r", StageResult::goOn, 2, "N", "Y", "Y"},
      {"2\r\rYES\rnope\r", StageResult::goOn, 2, "N", "Y", "N"},
  };
  for (const auto& c : cases) {
    TestConsole t;
    t.keys.type(c.typed);
    RunOptions options;
    EXPECT_EQ(runOptionDialog(t.console, options), c.result) << c.typed;
    EXPECT_EQ(options.blankLimit, c.blankLimit) << c.typed;
    EXPECT_EQ(options.removeDoubleSpacing.str(), c.removeDoubleSpacing) << c.typed;
    EXPECT_EQ(options.printMode.str(), c.printMode) << c.typed;
    EXPECT_EQ(options.writeFile.str(), c.writeFile) << c.typed;
  }
}

TEST(OptionDialog, ShowsTheWarningInYellowOnlyWhenBlankLinesAreAllowed) {
  TestConsole t;
  t.keys.type("\r\r\r");
  RunOptions options;
  runOptionDialog(t.console, options);
  const std::vector<std::string> expected = {
      "How many consecutive blank lines are to be allowed (2=default,-#=quit) ?",
      "",
      "Do not select removal of double line spacing unless you know",
      "all or part of the source file is double line spaced.",
      "",
      "Is double line spacing to be removed (y/N=default) ?",
      "",
      "Is the file to be printed (t/y/N=default - use `t' to test program ) ?",
      "",
  };
  // rows() drops trailing blank rows, so the resize restores the empty last row that the expected
  // list ends with.
  std::vector<std::string> rows = t.rows();
  rows.resize(expected.size());
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(t.console.screen().cell(Row(3), Column(1)).colour, 14);
  EXPECT_EQ(t.console.screen().cell(Row(6), Column(1)).colour, 7);

  TestConsole none;
  // A limit of 0 skips the warning and the double spacing question, so two answers are enough and
  // the print question moves up to row 3.
  none.keys.type("0\r\r");
  runOptionDialog(none.console, options);
  EXPECT_EQ(none.row(3), "Is the file to be printed (t/y/N=default - use `t' to test program ) ?");
}

TEST(OptionDialog, AnOverflowingOrMistypedFirstAnswerIsAnErrorAtLine60) {
  // 32768 is one past the largest 16-bit signed integer, while 1e400 is beyond even a double's
  // range.
  const std::pair<const char*, ErrorNumber> cases[] = {
      {"32768\r", errors::overflow},
      {"1e400\r", errors::overflow},
      {"2.5%\r", errors::typeMismatch},
  };
  for (const auto& [typed, number] : cases) {
    TestConsole t;
    t.keys.type(typed);
    RunOptions options;
    try {
      runOptionDialog(t.console, options);
      // ADD_FAILURE, unlike FAIL, does not return from the test, so the remaining cases still run.
      ADD_FAILURE() << typed << ": no error";
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), number) << typed;
      EXPECT_EQ(error.line(), ProgramStep(60)) << typed;
    }
  }
}

}  // namespace
