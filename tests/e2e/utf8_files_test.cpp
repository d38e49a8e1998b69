// Whole runs on UTF-8 files: the destination and the printer get whole clusters broken by
// columns, the byte-order mark opens the destination and never reaches the printer, Esc stops
// the pass of a UTF-8 file as of any other, the C locale changes nothing but the screen, and
// --encoding=cp437 reads the same bytes as code page 437. Tab stops on request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/run_steps.h"

namespace e2e {
namespace {

using namespace run;

const std::string mark = "\xEF\xBB\xBF";
const std::string e = "\xC3\xA9";                  // é: 2 bytes, 1 column
const std::string han = "\xE4\xB8\xAD";            // 中: 3 bytes, 2 columns
const std::string ideographicSpace = "\xE3\x80\x80";
const std::string nbsp = "\xC2\xA0";

std::string times(const std::string& piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

// Every line indented by two columns of some space: U+3000 counts 2, a no-break space 1.
const std::vector<std::string> sourceLines = {
    ideographicSpace + "Caf" + e + " " + han + "\xE6\x96\x87",
    nbsp + nbsp + times(e, 76),                        // 76 columns: the hard break
    nbsp + " " + times(e, 69) + " x" + times(han, 60),  // soft break; 122 columns go on
    nbsp + nbsp + nbsp + nbsp,                          // no-break spaces only: blank
    ideographicSpace + ideographicSpace + "deeper",
};

// The destination: the mark first, the common indentation of 2 columns gone.
const std::string destination =
    mark + "Caf" + e + " " + han + "\xE6\x96\x87\r\n" +
    times(e, 75) + "-\r\n -" + e + "\r\n" +
    times(e, 69) + " \r\n  x" + times(han, 60) + "\r\n" +
    "\r\n" +  // the blank line's one space is indentation too
    ideographicSpace + "deeper\r\n";

// The printer: no mark; the heading; each broken line's parts with an empty printer line
// between them; the continuation of 122 columns broken before the cluster that would pass
// column 80 (3 columns and 38 wide ones make 79).
const std::string printed =
    "Filespec:  MEMO.TXT\r\n \r\n"
    "Caf" + e + " " + han + "\xE6\x96\x87\r\n" +
    times(e, 75) + "-\r\n\n -" + e + "\r\n" +
    times(e, 69) + " \r\n\n  x" + times(han, 38) + "\r\n" + times(han, 22) + "\r\n" +
    "\r\n" +
    ideographicSpace + "deeper\r\n";

struct Outputs {
  std::string screen;
  std::string written;
  std::string printed;
};

/// A printing run with a destination file on `source`, margin 1, in the locale `lang`.
Outputs printingRun(const std::string& source, const std::string& lang,
                    const std::vector<std::string>& arguments = {}) {
  TempDir dir;
  dir.write("memo.txt", source);
  PtyOptions options = vuzovirazIn(dir);
  options.environment["LANG"] = lang;
  options.utf8 = lang != "C";
  options.arguments = arguments;
  PtySession s(options);
  answerPrintingRun(s, "1");
  waitForQuestion(s, quitQuestion);
  Outputs outputs{s.screenText(), "", ""};
  EXPECT_EQ(quit(s), 0);
  outputs.written = dir.read("memo.kvp");
  outputs.printed = dir.read(printerFile);
  return outputs;
}

TEST(Utf8Files, DestinationAndPrinterGetWholeClustersBrokenByColumns) {
  for (const std::string lang : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(lang);
    const Outputs run = printingRun(mark + crlfLines(sourceLines), lang);
    EXPECT_EQ(testing::PrintToString(run.written), testing::PrintToString(destination));
    EXPECT_EQ(testing::PrintToString(run.printed), testing::PrintToString(printed));
    EXPECT_TRUE(run.screen.find("Line 2 - wrapped") != std::string::npos) << run.screen;
    EXPECT_TRUE(run.screen.find("Line 4 - blank") != std::string::npos) << run.screen;
    EXPECT_TRUE(run.screen.find("The current left margin is 3") != std::string::npos)
        << run.screen;
  }
}

TEST(Utf8Files, GivenCodePage437TheSameBytesAreBytes) {
  // Read as code page 437 the mark and every byte of a character are characters: the mark is
  // the first line's text, and no indentation is common to all lines.
  const Outputs run =
      printingRun(mark + crlfLines(sourceLines), "C.UTF-8", {"--encoding=cp437"});
  EXPECT_TRUE(run.written.starts_with(mark + ideographicSpace + "Caf")) << run.written;
  EXPECT_TRUE(run.screen.find("The current left margin is 1") != std::string::npos)
      << run.screen;
}

TEST(Utf8Files, EscDuringThePassKeepsTheWholeLinesWrittenSoFar) {
  TempDir dir;
  std::vector<std::string> lines;
  for (int i = 1; i <= 200000; ++i) {
    lines.push_back(han + " line " + std::to_string(i) + " of a long file " + e);
  }
  const std::string whole = crlfLines(lines);
  dir.write("memo.txt", whole);
  PtySession s(printingSlowly(dir));
  startPrintingPass(s);
  s.typeAlone(keys::esc);
  waitForQuestion(s, quitQuestion);
  EXPECT_TRUE(s.screenContains("*** Program aborted ***")) << s.screenText();
  EXPECT_EQ(quit(s), 0);
  expectWholeLinesWritten(dir.read("memo.kvp"), whole);
}

TEST(TabStops, KeepTheShapeOfMixedIndentation) {
  const std::string source = crlfLines({"  \tMixed", "    Four", "\t\tTwo tabs"});
  const struct {
    std::vector<std::string> arguments;
    std::string written;
  } cases[] = {
      // Stops every 8: 8, 4 and 16 columns; 4 in common; what is left written as spaces.
      {{"--tabs=8"}, "    Mixed\r\nFour\r\n            Two tabs\r\n"},
      // Without stops a tab is a control character, pruned, and the indentation counts it 1:
      // 3, 4 and 2 characters, 2 in common. The first line's two spaces are that, the second
      // keeps two of its four, the third's two tabs were all its indentation.
      {{}, "Mixed\r\n  Four\r\nTwo tabs\r\n"},
  };
  for (const auto& c : cases) {
    const Outputs run = printingRun(source, "C.UTF-8", c.arguments);
    EXPECT_EQ(testing::PrintToString(run.written), testing::PrintToString(c.written))
        << testing::PrintToString(c.arguments);
    EXPECT_EQ(run.printed, "Filespec:  MEMO.TXT\r\n \r\n" + c.written);
  }
}
}  // namespace
}  // namespace e2e
