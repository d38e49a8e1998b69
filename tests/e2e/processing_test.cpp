// Whole runs of vuzoviraz through the processing stage: the margin answer, Esc during the
// survey and during the cleaning pass, and the errors caught by the failure trap, with the
// screen, the destination file and the exit status checked.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <thread>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/run_steps.h"

namespace e2e {
namespace {

using namespace run;

const std::string aborted = "*** Program aborted ***";

/// `count` numbered lines, each indented by `indent` spaces.
std::vector<std::string> numberedLines(int count, int indent) {
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(count));
  for (int i = 1; i <= count; ++i) {
    lines.push_back(std::string(static_cast<std::size_t>(indent), ' ') + "line " +
                    std::to_string(i) + " of a long file");
  }
  return lines;
}

/// Expects the end of an aborted run above the quit question: the rows from the first
/// "Files closed" (whose row ends with it) to the question, in their colours.
void expectAbortedEnding(PtySession& s) {
  waitForQuestion(s, quitQuestion);
  const int row = s.cursor().row;
  EXPECT_TRUE(s.rowText(row - 6).ends_with("Files closed")) << s.rowText(row - 6);
  EXPECT_EQ(s.rowText(row - 5), "");
  EXPECT_EQ(s.rowText(row - 4), aborted);
  EXPECT_EQ(s.rowText(row - 3), "Files closed");
  EXPECT_EQ(s.rowText(row - 2), "");
  EXPECT_EQ(s.rowText(row - 1), "");
  expectColour(s, row - 4, 1, 12);
  expectColour(s, row - 3, 1, 12);
  expectColour(s, row, 1, 7);
}

TEST(ProcessingEsc, DuringThePassKeepsTheLinesWrittenSoFar) {
  TempDir dir;
  const std::vector<std::string> lines = numberedLines(200000, 0);
  const std::string whole = crlfLines(lines);
  dir.write("memo.txt", whole);
  // The Esc typed while the pass waits for the printer is met at the next line it reads.
  PtySession s(printingSlowly(dir));
  startPrintingPass(s);
  s.typeAlone(keys::esc);
  releasePrinter(dir);
  expectAbortedEnding(s);
  // Thousands of rows scrolled through rows 1 to 24; the hint kept its place on row 25.
  EXPECT_EQ(s.rowText(25), escHint);
  expectColour(s, 25, 1, 12);
  EXPECT_EQ(quit(s), 0);
  expectWholeLinesWritten(dir.read("memo.kvp"), whole);
}

TEST(ProcessingEsc, DuringTheSurveySkipsTheMarginQuestionAndThePass) {
  TempDir dir;
  // The source is a FIFO that gets its lines from the test and then holds still: the survey
  // is reading whenever the Esc comes.
  FifoFeed source(dir.path() / "memo.txt");
  PtySession s(vuzovirazIn(dir));
  answerDialog(s, Dialog{});
  answer(s, confirmQuestion, "y");
  // More than the first block the opening waits for, whole rows of progress marks.
  ASSERT_TRUE(source.write(crlfLines(std::vector<std::string>(20000, "   x"))));
  s.waitForText(std::string(80, '.'));
  s.typeAlone(keys::esc);
  expectAbortedEnding(s);
  EXPECT_FALSE(s.screenContains("The current left margin"));
  EXPECT_FALSE(s.screenContains(marginQuestion));
  EXPECT_EQ(quit(s), 0);
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"memo.txt"});
}

TEST(ProcessingEsc, TypedInOneBurstWithTheMarginAnswerStopsThePassAtItsFirstLine) {
  // As a paste or a fast typist sends them: the Esc is still in its escape wait when the
  // pass polls at its first line, and a short file would be done before the wait ran out.
  TempDir dir;
  dir.write("memo.txt", crlfLines({"one", "two", "three"}));
  PtySession s(vuzovirazIn(dir));
  answerDialog(s, Dialog{});
  answer(s, confirmQuestion, "y");
  waitForQuestion(s, marginQuestion);
  s.type("1" + std::string(keys::enter) + std::string(keys::esc));
  expectAbortedEnding(s);
  EXPECT_FALSE(s.screenContains("three"));
  EXPECT_EQ(quit(s), 0);
  EXPECT_EQ(dir.read("memo.kvp"), "");
}

TEST(ProcessingEsc, TypedRightAfterTheDiscardStopsTheSurveyOfASlowSource) {
  // The source is a pipe that gets its lines only after the Esc: the survey takes the Esc
  // while it waits for them, or at its first poll when they came first.
  TempDir dir;
  FifoFeed pipe(dir.path() / "memo.txt");
  PtySession s(vuzovirazIn(dir));
  answerDialog(s, Dialog{});
  answer(s, confirmQuestion, "y");
  // A writer may open the pipe without waiting once the survey has opened it for reading,
  // well past the discard point.
  ASSERT_TRUE(pipe.open()) << "the survey did not open the source";
  s.typeAlone(keys::esc);
  // The survey may have closed the pipe already: the write then fails, without SIGPIPE.
  pipe.write(crlfLines({"   one", "   two", "   three"}));
  pipe.close();
  expectAbortedEnding(s);
  EXPECT_FALSE(s.screenContains(marginQuestion));
  EXPECT_EQ(quit(s), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "memo.kvp"));
}

TEST(ProcessingEsc, ACursorKeyDuringASlowPassDoesNotStopIt) {
  TempDir dir;
  const std::string whole = crlfLines(numberedLines(20000, 0));
  dir.write("memo.txt", whole);
  PtySession s(printingSlowly(dir));
  startPrintingPass(s);
  for (const std::string_view key : {keys::up, keys::f1, keys::ctrlLeft}) s.typeAlone(key);
  releasePrinter(dir);
  waitForQuestion(s, quitQuestion, milliseconds{30000});
  EXPECT_FALSE(s.screenContains(aborted)) << s.screenText();
  EXPECT_EQ(quit(s), 0);
  EXPECT_TRUE(dir.read("memo.kvp") == whole);
}

TEST(ProcessingMargin, TheAnswerSetsTheMarginUpTo20) {
  const struct {
    const char* answer;
    int margin;
    bool capped;
  } cases[] = {{"", 1, false}, {"3", 3, false}, {"-7.9", 8, false}, {"25", 20, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("margin answer \"") + c.answer + "\"");
    runCase([&] {
      TempDir dir;
      dir.write("memo.txt", crlfLines({"  hello", "    world"}));
      PtySession s(vuzovirazIn(dir));
      answerDialog(s, Dialog{});
      answer(s, confirmQuestion, "y");
      answer(s, marginQuestion, c.answer);
      waitForQuestion(s, quitQuestion);
      const int asked = rowReading(s, answeredRow(marginQuestion, c.answer));
      ASSERT_GT(asked, 0);
      const std::vector<std::string> below =
          c.capped ? std::vector<std::string>{"Left margin set to 20", "", "", "hello"}
                   : std::vector<std::string>{"", "hello"};
      for (std::size_t i = 0; i < below.size(); ++i) {
        EXPECT_EQ(s.rowText(asked + 1 + static_cast<int>(i)), below[i]);
      }
      EXPECT_EQ(quit(s), 0);
      const std::string margin(static_cast<std::size_t>(c.margin - 1), ' ');
      EXPECT_EQ(dir.read("memo.kvp"), crlfLines({margin + "hello", margin + "  world"}));
    });
  }
}

/// An error that the failure trap catches during processing.
struct TrappedError {
  const char* name;
  const char* sourceFile;  // made with the source text before the run; nullptr: none
  Dialog dialog;
  std::optional<std::string> printer;       // LPT1, when not the usual file
  std::optional<std::string> marginAnswer;  // nullopt: the question is not reached
  std::string aboveBanner;                  // the row in front of the banner
  std::string report;                       // up to the code location
  std::optional<std::string> destination;   // the output file afterwards; nullopt: none
  int status;                               // the exit status: the error's number
};

/// The dialog of a run that names `source`, answers the print question with `print` and,
/// when printing, the destination-file question with "n".
Dialog namingSource(std::string source, std::string print = "") {
  Dialog d;
  d.sources = {std::move(source)};
  d.print = std::move(print);
  if (d.print == "y") {
    d.destinationFile = "n";
    d.destinations.reset();
  }
  return d;
}

/// The dialog of a run that names `source`, prints, and writes the destination file.
Dialog printingAndWriting(std::string source) {
  Dialog d = namingSource(std::move(source));
  d.print = "y";
  d.destinationFile = "y";
  return d;
}

/// Expects the banner in front of the error report "<report>XXXX:XXXX" and the key prompt.
void expectBannerAndReport(const PtySession& s, const TrappedError& e) {
  const int row = rowReading(s, banner);
  ASSERT_GT(row, 1);
  EXPECT_EQ(s.rowText(row - 1), e.aboveBanner);
  expectColour(s, row, 1, 14);
  EXPECT_EQ(s.rowText(row + 1), "Files closed");
  expectColour(s, row + 1, 1, 14);
  EXPECT_EQ(s.rowText(row + 2), "");
  const std::string report = s.rowText(row + 3);
  ASSERT_EQ(report.size(), e.report.size() + 9) << report;
  EXPECT_EQ(report.substr(0, e.report.size()), e.report);
  const std::string location = report.substr(e.report.size());
  for (std::size_t i = 0; i < location.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(location[i]);
    EXPECT_TRUE(i == 4 ? c == ':' : std::isxdigit(c) && !std::islower(c)) << report;
  }
  EXPECT_EQ(s.rowText(row + 4), "");
  EXPECT_EQ(s.rowText(row + 5), keyPrompt);
}

TEST(ProcessingErrors, TheTrapClosesTheFilesShowsTheBannerAndReports) {
  const std::string source = crlfLines({"  hello", "  world"});
  const std::string module = " of module KORVA3H  at address ";
  const TrappedError cases[] = {
      {"missing source", nullptr, namingSource("memo.txt"), std::nullopt, std::nullopt,
       "Files OPEN", "File not found in line 350" + module, std::nullopt, 53},
      {"margin 0", "memo.txt", namingSource("memo.txt"), std::nullopt, "0", "hello",
       "Illegal function call in line 600" + module, "", 5},
      {"margin too large", "memo.txt", namingSource("memo.txt"), std::nullopt, "32768",
       answeredRow(marginQuestion, "32768"), "Overflow in line 440" + module, std::nullopt, 6},
      {"source named as its output", "memo.kvp", namingSource("memo.kvp"), std::nullopt, "", "",
       "File already open in line 470" + module, source, 55},
      {"printer that cannot be opened, before the missing source", nullptr,
       namingSource("memo.txt", "y"), "/nonexistent/dir/lp", std::nullopt, "Files OPEN",
       "Device unavailable in line 340" + module, std::nullopt, 68},
      // The heading would append to the source while it is read: refused, nothing written.
      {"printer that is the source", "memo.txt", namingSource("memo.txt", "y"), "memo.txt",
       std::nullopt, "Files OPEN", "File already open in line 340" + module, std::nullopt, 55},
      // Refused before the printer file is made: no empty destination is left behind.
      {"printer that is the destination", "memo.txt", printingAndWriting("memo.txt"), "memo.kvp",
       std::nullopt, "Files OPEN", "File already open in line 340" + module, std::nullopt, 55},
  };
  for (const TrappedError& e : cases) {
    SCOPED_TRACE(e.name);
    runCase([&] {
      TempDir dir;
      if (e.sourceFile) dir.write(e.sourceFile, source);
      PtyOptions options = vuzovirazIn(dir);
      if (e.printer) options.environment["LPT1"] = *e.printer;
      PtySession s(options);
      answerDialog(s, e.dialog);
      answer(s, confirmQuestion, "y");
      if (e.marginAnswer) answer(s, marginQuestion, *e.marginAnswer);
      s.waitForText(keyPrompt);
      expectBannerAndReport(s, e);
      EXPECT_EQ(dismissKeyPrompt(s), e.status);
      std::set<std::string> expected;
      if (e.sourceFile) expected.insert(e.sourceFile);
      if (e.destination) expected.insert("memo.kvp");
      EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>(expected.begin(), expected.end()));
      if (e.sourceFile) {
        EXPECT_EQ(dir.read(e.sourceFile), source) << "the source is unchanged";
      }
      EXPECT_EQ(dir.read("memo.kvp"), e.destination.value_or(""));
    });
  }
}

}  // namespace
}  // namespace e2e
