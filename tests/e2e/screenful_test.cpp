// The transcript of a run without a person holds every row the screen showed, in order: an
// echo that scrolls many rows, one whose break outgrows the longest text, and cursor home in a
// line writing over the rows from the top. Inside a terminal the same pipeline writes the
// transcript to its file and leaves the terminal alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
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

// ---- Every row the screen showed, in order ----

/// Words "w0001 w0002 ..." cut to `length` characters.
std::string numberedWords(std::size_t length) {
  std::string text;
  for (int n = 1; text.size() < length; ++n) {
    const std::string number = std::to_string(n);
    text += "w" + std::string(4 - std::min<std::size_t>(4, number.size()), '0') + number + " ";
  }
  text.resize(length);
  return text;
}

struct ScreenfulCase {
  const char* name;
  std::string source;                       ///< the bytes of screen.txt
  std::vector<std::string> processingRows;  ///< the rows from "Files OPEN" on
  std::string report;                       ///< what follows the transcript
  int status = 0;
  std::string errors = "";  ///< what standard error is told
};
void PrintTo(const ScreenfulCase& c, std::ostream* out) {
  *out << c.name;
}

std::vector<std::string> joinedRows(std::vector<std::vector<std::string>> pieces) {
  std::vector<std::string> all;
  for (const auto& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
  return all;
}

/// The processing rows up to the margin answer, for a source with no indentation.
const std::vector<std::string> marginRows = {"Files OPEN",
                                             "",
                                             "Determining left margin:",
                                             "Line 1 finds left margin to be 1",
                                             "",
                                             "The current left margin is 1",
                                             run::answeredRow(run::marginQuestion, "1"),
                                             ""};
const std::vector<std::string> normalEnd = {"Files closed", "", "",
                                            run::answeredRow(run::quitQuestion, "")};
const std::string line1900 = numberedWords(1900);
const std::string line100 = numberedWords(100);
const std::string line32767 = numberedWords(32767);

class Screenful : public Script, public ::testing::WithParamInterface<ScreenfulCase> {};

INSTANTIATE_TEST_SUITE_P(
    Script, Screenful,
    ::testing::Values(
        // One echo scrolls 24 rows past the top.
        ScreenfulCase{"LineOf1900Characters", line1900 + "\r\n" + line100 + "\r\n",
                      joinedRows({marginRows,
                                  {"Line 1 - wrapped"},
                                  echoRows(line1900),
                                  {"Line 2 - wrapped"},
                                  echoRows(line100),
                                  normalEnd}),
                      ""},
        // One echo scrolls 410 rows; its break then outgrows the longest text, error 5.
        ScreenfulCase{"LineOf32767Characters", line32767 + "\r\nlast\r\n",
                      joinedRows({marginRows,
                                  {"Line 1 - wrapped"},
                                  echoRows(line32767),
                                  {std::string(run::banner), "Files closed"}}),
                      "\r\nIllegal function call in line 603 of module KORVA3H  at address "
                      "0F3A:025B\r\n",
                      5, "vuzoviraz: screen.txt: Illegal function call (error 5 in line 603)\n"},
        // Byte 11 in the echo puts the cursor home: "cd" and every row after it write over
        // the rows from the top ("Files OPEN" among them), which show as the screen showed
        // them at the end; the rows below that were not written over follow in their places.
        ScreenfulCase{
            "LineHoldingCursorHome",
            "first\r\nab\x0b"
            "cd\r\nthird\r\n",
            {"cdles OPEN", "third", "Files closedleft margin:", "Line 1 finds left margin to be 1",
             "", run::answeredRow(run::quitQuestion, "s 1"),
             run::answeredRow(run::marginQuestion, "1"), "", "first", "ab"},
            ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(Screenful, ThePipelinesTranscriptHoldsEveryRowTheScreenShowed) {
  const ScreenfulCase& c = GetParam();
  dir.write("screen.txt", c.source);
  const std::string answers = "2\nn\nn\nscreen.txt\n\ny\n1\n\n";
  std::vector<std::string> rows = dialogRows("screen.txt", "SCREEN");
  rows.pop_back();  // "Files OPEN" opens the processing rows
  rows.insert(rows.end(), c.processingRows.begin(), c.processingRows.end());
  const std::string transcript = joinedLines(rows) + c.report;

  const PlainRun run = runWithoutTerminal(dir.path(), answers);
  expectPlain(run, c.status, c.errors);
  EXPECT_EQ(run.output, transcript);

  // The same pipeline inside a terminal that is its controlling terminal: the transcript
  // goes to the file, and the terminal is left alone.
  PtyOptions inTerminal;
  inTerminal.program = "/bin/sh";
  inTerminal.arguments = {"-c",
                          "printf '" + answers + "' | exec " + vuzovirazBinary() + " > log.txt"};
  inTerminal.workingDirectory = dir.path();
  PtySession s(inTerminal);
  EXPECT_EQ(s.waitForExit(), c.status);
  EXPECT_EQ(dir.read("log.txt"), transcript);
  // Only standard error reaches the terminal.
  EXPECT_EQ(s.screenText(), c.errors + std::string(c.errors.empty() ? 24 : 23, '\n'));
}

}  // namespace
}  // namespace e2e
