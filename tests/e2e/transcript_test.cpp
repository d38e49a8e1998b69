// vuzoviraz with its answers on standard input and no terminal at all: the transcript on
// standard output shows the run row by row (a typical pipeline, line ends, refused answers,
// input that ends early, a missing source, code page 437 glyphs and UTF-8 clusters), and the
// files are as the run leaves them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/plain_run.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using namespace plain;

TEST_F(Script, TheTypicalPipelineCleansTheMemoAndLeavesAReadableLog) {
  const std::string command =
      "printf '" + typicalAnswers() + "' | exec " + vuzovirazBinary() + " > log.txt";
  PlainOptions throughShell;
  throughShell.argv = {"/bin/sh", "-c", command};
  const PlainRun run = runWithoutTerminal(dir.path(), "", throughShell);
  expectPlain(run);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(dir.read("log.txt"), joinedLines(typicalTranscript()));
  EXPECT_TRUE(dir.read("memo.kvp") == cleanedMemo) << dir.read("memo.kvp");
}

/// `rows` up to the first row that starts with `start`, which becomes `last`.
std::vector<std::string> endingAt(std::vector<std::string> rows, std::string_view start,
                                  std::string last) {
  const auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const std::string& r) { return r.starts_with(start); });
  rows.erase(row, rows.end());
  rows.push_back(std::move(last));
  return rows;
}

/// The typical transcript with the first answer refused once.
std::vector<std::string> refusedFirstTranscript() {
  std::vector<std::string> rows = typicalTranscript();
  const auto first = std::find(rows.begin(), rows.end(), std::string(firstQuestion) + " 2");
  rows.insert(first, {std::string(firstQuestion) + " a,b", "", "Redo from start"});
  return rows;
}

std::vector<std::string> missingSourceTranscript() {
  std::vector<std::string> rows = dialogRows("absent.txt", "ABSENT");
  rows.insert(rows.end(), {std::string(run::banner), "Files closed"});
  return rows;
}

struct ScriptCase {
  const char* name;
  std::string input;
  std::vector<std::string> transcript;
  /// What follows the transcript on standard output.
  std::string report;
  /// The destination memo.kvp, when one is written.
  std::optional<std::string> destination;
  /// The exit status: 1 when the answers ran out, the error number after a report.
  int status = 0;
  /// What standard error is told.
  std::string errors = "";
};
void PrintTo(const ScriptCase& c, std::ostream* out) {
  *out << c.name;
}

class Scripted : public Script, public ::testing::WithParamInterface<ScriptCase> {};

INSTANTIATE_TEST_SUITE_P(
    Script, Scripted,
    ::testing::Values(
        ScriptCase{"CrLfLineEnds", typicalAnswers("\r\n"), typicalTranscript(), "", cleanedMemo},
        ScriptCase{"RefusedAnswerTakesTheNextLine", "a,b\n" + typicalAnswers(),
                   refusedFirstTranscript(), "", cleanedMemo},
        // An Esc line after the margin answer is not seen while the memo is cleaned: it is
        // the answer to the last question, where Esc erases the (empty) answer.
        ScriptCase{"EscLineIsAnAnswerNotAnAbort", "2\nn\nn\nmemo.txt\n\ny\n1\n\x1b\n",
                   typicalTranscript(), "", cleanedMemo},
        ScriptCase{
            "InputEndsInTheDialog", "2\nn\n",
            endingAt(typicalTranscript(), printQuestion, std::string(printQuestion) + " *Break*"),
            "", std::nullopt, 1, inputEndedAt(run::printQuestion) + "\n"},
        ScriptCase{"InputEndsAtTheMarginQuestion", "2\nn\nn\nmemo.txt\n\ny\n",
                   endingAt(typicalTranscript(), "What should",
                            run::answeredRow(run::marginQuestion, "*Break*")),
                   "", std::nullopt, 1, inputEndedAt(run::marginQuestion) + "\n"},
        ScriptCase{"MissingSource", "2\nn\nn\nabsent.txt\n\ny\n", missingSourceTranscript(),
                   "\r\nFile not found in line 350 of module KORVA3H  at address 0F3A:015E\r\n",
                   std::nullopt, 53,
                   "vuzoviraz: absent.txt: File not found (error 53 in line 350): No such file "
                   "or directory\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(Scripted, TheTranscriptShowsTheRunAndTheFilesAreAsExpected) {
  const ScriptCase& c = GetParam();
  const PlainRun run = runWithoutTerminal(dir.path(), c.input);
  expectPlain(run, c.status, c.errors);
  EXPECT_EQ(run.output, joinedLines(c.transcript) + c.report);
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  if (c.destination) {
    EXPECT_EQ(files, (std::vector<std::string>{"memo.kvp", "memo.txt"}));
    EXPECT_TRUE(dir.read("memo.kvp") == *c.destination) << dir.read("memo.kvp");
  } else {
    EXPECT_EQ(files, std::vector<std::string>{"memo.txt"});
  }
}

TEST_F(Script, TheTranscriptShowsCodePage437GlyphsInUtf8) {
  dir.write("glyphs.txt",
            "caf\x82 \xb0\xb1\xb2 \x9c"
            "5\r\n");
  // Ctrl-A enters the answer as character 1 and shows as its glyph; test mode writes no file.
  const PlainRun run = runWithoutTerminal(dir.path(), "2\nn\x01\nt\nglyphs.txt\ny\n1\n\n");
  expectPlain(run);
  EXPECT_NE(run.output.find("\n" + run::answeredRow(run::doubleQuestion, "n\u263a") + "\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("\ncaf\u00e9 \u2591\u2592\u2593 \u00a35\n"), std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists(dir.path() / "glyphs.kvp"));
}

// The echo of a UTF-8 file comes out as the clusters came, a wide one that would start in
// column 80 on the next row, a bidirectional control as U+FFFD.
TEST_F(Script, TheTranscriptShowsUtf8ClustersAsTheyCame) {
  dir.write("utf8.txt",
            "Caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 a\xE2\x80\xAE"
            "b\r\n" +
                std::string(79, 'x') +
                "\xE4\xB8\xAD"
                "end\r\n");
  const PlainRun run = runWithoutTerminal(dir.path(), "2\nn\nt\nutf8.txt\ny\n1\n\n");
  expectPlain(run);
  EXPECT_NE(run.output.find("\nCaf\u00e9 \u4e2d\u6587 \U0001F600 a\uFFFD"
                            "b\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("\n" + std::string(79, 'x') +
                            "\n\u4e2d"
                            "end\n"),
            std::string::npos)
      << run.output;
}

}  // namespace
}  // namespace e2e
