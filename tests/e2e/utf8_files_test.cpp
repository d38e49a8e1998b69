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

/// The columns of `text` made of ASCII and characters of three bytes and two columns.
std::size_t columnsOf(const std::string& text) {
  std::size_t columns = 0;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    columns += b < 0x80 ? 1 : (b >= 0xE0 ? 2 : 0);
  }
  return columns;
}

/// `text` cut at every `separator`.
std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  std::size_t from = 0;
  for (std::size_t at = text.find(separator); at != std::string::npos;
       at = text.find(separator, from)) {
    pieces.push_back(text.substr(from, at - from));
    from = at + separator.size();
  }
  pieces.push_back(text.substr(from));
  return pieces;
}

TEST(Utf8Files, BreakingAllMakesEveryPartFitTheScreenShowsItAsBefore) {
  // 400 columns or so of each kind: words (soft breaks), letters (hard), Chinese, Japanese
  // with small kana and full stops, Korean words (breaks between wide characters and spaces).
  const std::vector<std::string> lines = {
      times("abcd ", 79) + "abcd",
      std::string(400, 'x'),
      times(han, 200),
      times("\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE3\x81\x83\xE3\x81\x88\xE3\x80\x82", 34),
      times("\xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4 ", 57),
  };
  const Outputs once = printingRun(crlfLines(lines), "C.UTF-8");
  const Outputs all = printingRun(crlfLines(lines), "C.UTF-8", {"--break-all"});
  EXPECT_EQ(all.screen, once.screen) << "the echo and the reports as for one break";
  // The destination: each source line in parts of at most 76 columns, which give it back.
  const std::vector<std::string> written = split(all.written, "\r\n");
  ASSERT_EQ(written.back(), "");
  std::size_t at = 0;
  for (const std::string& line : lines) {
    SCOPED_TRACE(line.substr(0, 12));
    std::string whole = written.at(at++);
    EXPECT_LE(columnsOf(whole), 76u);
    int parts = 1;
    while (at + 1 < written.size() && written[at].starts_with(" ")) {
      const std::string& part = written[at++];
      EXPECT_LE(columnsOf(part), 76u) << part;
      if (part.starts_with(" -")) whole.pop_back();  // the hard break's marks
      whole += part.substr(2);
      ++parts;
    }
    EXPECT_EQ(whole, line);
    EXPECT_GE(parts, 6);
  }
  EXPECT_EQ(at + 1, written.size());
  // The printer gets every part as a printer line, with an empty one between the parts.
  const std::string heading = "Filespec:  MEMO.TXT\r\n \r\n";
  ASSERT_TRUE(all.printed.starts_with(heading)) << all.printed;
  std::string printedParts = all.printed.substr(heading.size());
  for (std::size_t joint = printedParts.find("\r\n\n"); joint != std::string::npos;
       joint = printedParts.find("\r\n\n", joint)) {
    printedParts.erase(joint + 2, 1);
  }
  EXPECT_EQ(testing::PrintToString(printedParts), testing::PrintToString(all.written));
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
  releasePrinter(dir);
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
