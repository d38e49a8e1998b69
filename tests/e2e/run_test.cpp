// Whole runs of vuzoviraz on real files: the typical run from the title screen to the
// destination file, the answers to the option dialog and their effect on the file, the
// outputs chosen by the print question, the confirmation and keys typed ahead of processing.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/run_steps.h"

namespace e2e {
namespace {

using namespace run;

const std::string pad50(50, ' ');

const std::string memo = crlfLines(memoLines);

TEST(RunTypical, FromTheTitleToTheDestinationFile) {
  TempDir dir;
  dir.write("memo.txt", memo);
  PtySession s(vuzovirazIn(dir));
  const std::string confirmation = answerDialog(s, Dialog{});
  EXPECT_EQ(confirmation,
            screenOf({
                "",
                pad50 + "March to April, 1991",
                pad50 + "Version 3H - 4/12/91",
                "",
                "",
                std::string(blankQuestion) + "?",
                "",
                "Do not select removal of double line spacing unless you know",
                "all or part of the source file is double line spaced.",
                "",
                std::string(doubleQuestion) + "?",
                "",
                std::string(printQuestion) + "?",
                "",
                std::string(sourceQuestionTop),
                answeredRow(sourceQuestion, "memo.txt"),
                "",
                std::string(destinationQuestionTop),
                answeredRow(destinationQuestion, ""),
                "",
                "",
                "Processing: \"MEMO.TXT\" -- to --> \"MEMO.KVP\"",
                "",
                std::string(confirmQuestion) + "?",
            }));
  answer(s, confirmQuestion, "y");
  answer(s, marginQuestion, "1");
  waitForQuestion(s, quitQuestion);
  EXPECT_EQ(s.screenText(),
            screenOf({
                "Files OPEN",
                "",
                "Determining left margin:",
                "Line 1 finds left margin to be 5  .....",
                "",
                "The current left margin is 5",
                std::string(marginQuestion) + "? 1",
                "",
                "MEMO",
                "Line 2 - blank",
                "To:   All staff of the drawing office",
                "Line 4 - blank",
                "Line 5 - blank",
                "Line 6 - deleted",
                "Line 7 - deleted",
                "Line 8 - wrapped",
                "Subject: the archive moves to the second floor of the new building next month.",
                "    Boxes are in the store room.",
                "Thank you.",
                "Files closed",
                "",
                "",
                std::string(quitQuestion) + "?",
                "",
                std::string(escHint),
            }));
  expectColour(s, 1, 1, 13);    // Files OPEN
  expectColour(s, 4, 1, 7);     // the margin found
  expectColour(s, 9, 1, 3);     // echo
  expectColour(s, 10, 1, 7);    // - blank
  expectColour(s, 14, 10, 14);  // - deleted
  expectColour(s, 16, 10, 13);  // - wrapped
  expectColour(s, 17, 1, 3);    // echo of the broken line
  expectColour(s, 20, 1, 7);    // Files closed
  expectColour(s, 25, 1, 12);   // the Esc hint
  EXPECT_EQ(quit(s), 0);
  EXPECT_EQ(s.screenText(), screenOf({}));
  EXPECT_EQ(dir.read("memo.kvp"),
            crlfLines({
                "MEMO",
                "",
                "To:   All staff of the drawing office",
                "",
                "",
                "Subject: the archive moves to the second floor of the new building next ",
                "  month.",
                "    Boxes are in the store room.",
                "Thank you.",
            }));
  EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"memo.kvp", "memo.txt"}));
}

TEST(RunDialog, NegativeBlankLimitEndsAtOnceWithAClearScreen) {
  for (const char* limit : {"-1", "-3"}) {
    SCOPED_TRACE(limit);
    TempDir dir;
    dir.write("memo.txt", memo);
    PtySession s(vuzovirazIn(dir));
    answer(s, blankQuestion, limit);
    EXPECT_EQ(s.waitForExit(), 0);
    EXPECT_EQ(s.screenText(), screenOf({}));
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"memo.txt"});
  }
}

// A character code page 437 lacks cannot be entered: the bell rings and the answer keeps
// what it had, as for any key the answer line cannot take.
TEST(RunDialog, ACharacterTheAnswerCannotHoldRingsTheBell) {
  TempDir dir;
  dir.write("memo.txt", memo);
  PtySession s(vuzovirazIn(dir));
  waitForQuestion(s, blankQuestion);
  s.type("3");
  s.waitForRow(s.cursor().row, answeredRow(blankQuestion, "3"));
  const int bells = s.bellCount();
  s.type("\xE4\xB8\xAD");  // U+4E2D
  s.waitFor("the bell", [&] { return s.bellCount() > bells; });
  EXPECT_EQ(s.rowText(s.cursor().row), answeredRow(blankQuestion, "3"));
  EXPECT_EQ(s.cursor().column, static_cast<int>(answeredRow(blankQuestion, "3").size()) + 1);
}

TEST(RunDialog, BlankLimitTooLargeIsAnOverflowReportWithoutBanner) {
  TempDir dir;
  PtySession s(vuzovirazIn(dir));
  answer(s, blankQuestion, "32768");
  s.waitForText(keyPrompt);
  EXPECT_EQ(s.rowText(8), "");
  EXPECT_EQ(s.rowText(9), "Overflow in line 60 of module KORVA3H  at address 0F3A:003C");
  EXPECT_EQ(s.rowText(10), "");
  EXPECT_EQ(s.rowText(11), keyPrompt);
  EXPECT_FALSE(s.screenContains(banner));
  EXPECT_EQ(dismissKeyPrompt(s), 6);  // the error number
}

/// Text lines with one blank line, then five, between them; no indentation.
const std::string spaced = crlfLines({"One", "", "Two", "", "", "", "", "", "Three"});

TEST(RunDialog, BlankLineAnswersDecideWhichBlankLinesSurvive) {
  const struct {
    const char* blankLimit;
    std::optional<std::string> doubleSpacing;  // nullopt: the question must not be asked
    std::vector<std::string> written;
  } cases[] = {
      {"", "", {"One", " ", "Two", " ", " ", "Three"}},
      {"0", std::nullopt, {"One", "Two", "Three"}},
      {"2.5", "", {"One", " ", "Two", " ", " ", "Three"}},
      {"3.5", "", {"One", " ", "Two", " ", " ", " ", " ", "Three"}},
      {"-0.4", std::nullopt, {"One", "Two", "Three"}},
      {"", "yes", {"One", "Two", " ", " ", "Three"}},
      {"", "Yes please", {"One", "Two", " ", " ", "Three"}},
      {"1", "y", {"One", "Two", " ", "Three"}},
      {"", "ja", {"One", " ", "Two", " ", " ", "Three"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("blank lines \"") + c.blankLimit + "\", double spacing \"" +
                 c.doubleSpacing.value_or("(not asked)") + "\"");
    TempDir dir;
    dir.write("memo.txt", spaced);
    PtySession s(vuzovirazIn(dir));
    Dialog d;
    d.blankLimit = c.blankLimit;
    d.doubleSpacing = c.doubleSpacing;
    EXPECT_EQ(runThrough(s, d), 0);
    EXPECT_EQ(dir.read("memo.kvp"), crlfLines(c.written));
  }
}

TEST(RunDialog, PrintAnswerChoosesScreenFileAndPrinter) {
  const std::string source = crlfLines({"Hello", "  world"});
  const std::string printed = crlfLines({"Filespec:  MEMO.TXT", " ", "Hello", "  world"});
  const struct {
    const char* print;
    std::optional<std::string> destinationFile;  // nullopt: not asked
    bool destinationAsked;
    const char* summaryTail;
    std::optional<std::string> file;     // the destination; nullopt: none made
    std::optional<std::string> printer;  // the printer's output; nullopt: never opened
  } cases[] = {
      {"t", std::nullopt, false, "Test mode - screen only", std::nullopt, std::nullopt},
      {"T", std::nullopt, false, "Test mode - screen only", std::nullopt, std::nullopt},
      {"n", std::nullopt, true, "\"MEMO.KVP\"", source, std::nullopt},
      {"", std::nullopt, true, "\"MEMO.KVP\"", source, std::nullopt},
      {"y", "y", true, "\"MEMO.KVP\" & Printer", source, printed},
      {"Yes", "n", false, "Printer", std::nullopt, printed},
      {"y", "", false, "Printer", std::nullopt, printed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("print \"") + c.print + "\", destination file \"" +
                 c.destinationFile.value_or("(not asked)") + "\"");
    TempDir dir;
    dir.write("memo.txt", source);
    PtySession s(vuzovirazIn(dir));
    Dialog d;
    d.print = c.print;
    d.destinationFile = c.destinationFile;
    if (!c.destinationAsked) d.destinations.reset();
    const int status = runThrough(s, d, "", [&] {
      EXPECT_EQ(summaryRow(s), std::string("Processing: \"MEMO.TXT\" -- to --> ") + c.summaryTail);
    });
    EXPECT_EQ(status, 0);
    EXPECT_NE(s.output().find("world"), std::string::npos);  // the echo
    std::vector<std::string> expectedEntries{"memo.txt"};
    if (c.file) expectedEntries.push_back("memo.kvp");
    if (c.printer) expectedEntries.push_back(std::string(printerFile));
    std::sort(expectedEntries.begin(), expectedEntries.end());
    EXPECT_EQ(entriesOf(dir.path()), expectedEntries);
    EXPECT_EQ(dir.read("memo.kvp"), c.file.value_or(""));
    EXPECT_EQ(dir.read(printerFile), c.printer.value_or(""));
  }
}

TEST(RunConfirmation, AnythingButYEndsWithoutOpeningAFileOrThePrinter) {
  for (const char* reply : {"n", "", "yes", "no", "Yes"}) {
    SCOPED_TRACE(std::string("confirmation \"") + reply + "\"");
    TempDir dir;
    dir.write("memo.txt", memo);
    PtySession s(vuzovirazIn(dir));
    Dialog d;
    d.print = "y";
    d.destinationFile = "y";
    answerDialog(s, d);
    answer(s, confirmQuestion, reply);
    EXPECT_EQ(s.waitForExit(), 0);
    EXPECT_EQ(s.screenText(), screenOf({}));
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"memo.txt"});
  }
}

/// Answers the confirmation with "y", Enter and `typedAhead` in one write, so that all of it
/// waits in the queue at once, and checks that the run goes on as if only "y" had been typed.
/// The survey of the source lasts longer than a terminal waits for the rest of an escape
/// sequence, so that an Esc still held by the key decoder would be seen during it.
void expectTypedAheadKeysIgnored(const std::string& typedAhead) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 60000; ++i) lines.push_back("    line " + std::to_string(i));
  const std::string source = crlfLines(lines);
  for (std::string& line : lines) line.erase(0, 4);
  TempDir dir;
  dir.write("memo.txt", source);
  PtySession s(vuzovirazIn(dir));
  answerDialog(s, Dialog{});
  s.type("y" + std::string(keys::enter) + typedAhead);
  s.waitFor("the margin question or the abort", [&] {
    return s.screenContains(marginQuestion) || s.screenContains("*** Program aborted ***");
  });
  ASSERT_FALSE(s.screenContains("*** Program aborted ***"));
  waitForQuestion(s, marginQuestion);  // with no answer typed
  answer(s, marginQuestion, "");
  EXPECT_EQ(quit(s), 0);
  EXPECT_TRUE(dir.read("memo.kvp") == crlfLines(lines));
}

TEST(RunConfirmation, KeysTypedWithTheConfirmationNeitherAbortNorAnswer) {
  const std::string esc(keys::esc);
  for (const std::string& typedAhead :
       {std::string("abc"), esc + "1", esc + "[A", "abc" + esc + "d"}) {
    SCOPED_TRACE("typed ahead " + testing::PrintToString(typedAhead));
    runCase([&] { expectTypedAheadKeysIgnored(typedAhead); });
  }
}

TEST(RunConfirmation, ALoneEscTypedLastWithTheConfirmationDoesNotAbort) {
  expectTypedAheadKeysIgnored("abc" + std::string(keys::esc));
}

}  // namespace
}  // namespace e2e
