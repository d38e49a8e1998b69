// The margin survey, the margin question and the cleaning pass on the real screen model and
// real files in a temporary directory; the keys come from a script.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "base/run_error.h"
#include "text/line_layout.h"
#include "text_stages.h"

namespace {

// ---- The margin survey ----

struct SurveyCase {
  const char* name;
  std::string source;
  int minimumIndent;
  Lines reports;    // the screen rows below "Determining left margin: "
  int linesPolled;  // lines read before the survey ended
  friend void PrintTo(const SurveyCase& c, std::ostream* os) { *os << c.name; }
};

// Under the automatic choice the whole source decides the encoding, and the indentation is
// measured as that encoding has it: no-break spaces are indentation in UTF-8 text only.
TEST_F(TextStages, AutomaticEncodingAndIndentationAreThoseOfTheWholeSource) {
  std::string ascii;
  while (ascii.size() <= encodingWindow) ascii += "    four\r\n";
  const std::string nbspIndented = "\xC2\xA0\xC2\xA0two\r\n";
  const struct {
    const char* name;
    std::string source;
    TextEncoding encoding;
    std::int16_t minimumIndent;
  } cases[] = {
      // The first 64 KiB are ASCII: the guess is code page 437, where U+00A0 shows.
      {"UTF-8 after the first 64 KiB", ascii + nbspIndented, TextEncoding::utf8, 2},
      // The first 64 KiB are UTF-8; a byte that is not comes later.
      {"not UTF-8 after the first 64 KiB", nbspIndented + ascii + "\xFF\r\n",
       TextEncoding::cp437, 0},
      {"UTF-8 throughout", nbspIndented + ascii, TextEncoding::utf8, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(sourceFile, c.source);
    const SurveyResult result = surveyMargin(
        console(), devices, sourceSpec,
        SurveyReading{LineEndChoice::automatic, EncodingChoice::automatic, Columns{0}});
    EXPECT_FALSE(result.aborted);
    EXPECT_EQ(result.encoding, c.encoding);
    EXPECT_EQ(result.minimumIndent, Columns{c.minimumIndent});
  }
}

class Survey : public TextStages, public testing::WithParamInterface<SurveyCase> {};

TEST_P(Survey, ReportsEachNewSmallestIndentation) {
  const SurveyCase& c = GetParam();
  writeBytes(sourceFile, c.source);
  for (int i = 0; i < 40; ++i) screen.keys.type("x");  // keys that only get consumed
  const SurveyResult result = survey();
  EXPECT_FALSE(result.aborted);
  EXPECT_EQ(result.minimumIndent, Columns{c.minimumIndent});
  Lines expected{"", "Determining left margin:"};
  expected.insert(expected.end(), c.reports.begin(), c.reports.end());
  EXPECT_EQ(screen.rows(), expected);
  int unpolled = 0;
  while (!console().pollKey().empty()) ++unpolled;
  EXPECT_EQ(40 - unpolled, c.linesPolled + 1);  // and the last look at the end
  // The survey closed the source: it opens again on the same channel.
  EXPECT_NO_THROW(devices.files.openForReading(sourceChannel, sourceSpec));
}

INSTANTIATE_TEST_SUITE_P(
    Files, Survey,
    testing::Values(
        SurveyCase{"EmptyFile", "", 256, {}, 0},
        SurveyCase{"FirstLineAtColumnOne",
                   "One\r\n  Two\r\nThree\r\n",
                   0,
                   {"Line 1 finds left margin to be 1"},
                   1},
        SurveyCase{"AllIndentedByFour",
                   "    abc\r\n    def\r\n\r\n    ghi\r\n",
                   4,
                   {"Line 1 finds left margin to be 5  ..."},
                   4},
        SurveyCase{"ShortLinesCountedNotMeasured",
                   "a\r\n \r\n\r\n   xyz\r\n",
                   3,
                   {"Line 4 finds left margin to be 4  ."},
                   4},
        SurveyCase{"OnlyShortLines", "ab\r\n  \r\n\t\r\n", 256, {}, 3},
        SurveyCase{"SmallerLater",
                   "      x\r\n        y\r\n  z\r\n     w\r\n",
                   2,
                   {"Line 1 finds left margin to be 7  ..", "Line 3 finds left margin to be 3  .."},
                   4},
        // A first measured line with no visible character measures as 0: the survey stops.
        SurveyCase{
            "InvisibleFirstLine", "    \r\n  abc\r\n", 0, {"Line 1 finds left margin to be 1"}, 1},
        SurveyCase{"TabCountsOne",
                   "\tabc\r\n\t\tdef\r\n",
                   1,
                   {"Line 1 finds left margin to be 2  .."},
                   2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextStages, EscInTheSurveyEndsItAtOnceWithTheSourceLeftOpen) {
  writeBytes(sourceFile, "    abc\r\n  def\r\nghi\r\n");
  screen.keys.type("a\x1b");  // any key at line 1, Esc at line 2
  const SurveyResult result = survey();
  EXPECT_TRUE(result.aborted);
  EXPECT_EQ(screen.rows(),
            (Lines{"", "Determining left margin:", "Line 1 finds left margin to be 5  ."}));
  // The run frame closes it on its way out; until then the channel is taken.
  try {
    devices.files.openForReading(sourceChannel, sourceSpec);
    FAIL() << "the source was closed";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), errors::fileAlreadyOpen);
  }
}

// ---- The margin question ----

struct MarginCase {
  const char* name;
  std::int16_t minimumIndent;
  std::string answer;
  int leftMargin;
  Lines screen;
  friend void PrintTo(const MarginCase& c, std::ostream* os) { *os << c.name; }
};

class MarginQuestion : public TextStages, public testing::WithParamInterface<MarginCase> {};

const std::string prompt = "What should the left margin be set to (default=1,max.=20) ? ";

TEST_P(MarginQuestion, TakesFloorAbsoluteAndCap) {
  const MarginCase& c = GetParam();
  screen.keys.type(c.answer + "\r");
  EXPECT_EQ(askMargin(console(), Columns{c.minimumIndent}), LineColumn{c.leftMargin});
  EXPECT_EQ(screen.rows(), c.screen);
}

Lines marginScreen(const std::string& current, const std::string& answer, Lines after = {}) {
  Lines rows{"", "", "The current left margin is " + current, prompt + answer};
  rows.back().erase(rows.back().find_last_not_of(' ') + 1);
  rows.insert(rows.end(), after.begin(), after.end());
  return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, MarginQuestion,
    testing::Values(MarginCase{"EmptyIsOne", 4, "", 1, marginScreen("5", "")},
                    MarginCase{"NothingMeasured", 256, "3", 3, marginScreen("257", "3")},
                    MarginCase{"Negative", 0, "-5", 5, marginScreen("1", "-5")},
                    MarginCase{"FloorOfFraction", 0, "7.9", 7, marginScreen("1", "7.9")},
                    MarginCase{"FloorOfNegativeFraction", 0, "-7.9", 8, marginScreen("1", "-7.9")},
                    MarginCase{"SmallNegative", 0, "-0.4", 1, marginScreen("1", "-0.4")},
                    // Let through here; the layout refuses it at the first kept line.
                    MarginCase{"BelowOneIsZero", 0, "0.7", 0, marginScreen("1", "0.7")},
                    MarginCase{"NoNumberIsZero", 0, "abc", 0, marginScreen("1", "abc")},
                    MarginCase{"Twenty", 0, "20", 20, marginScreen("1", "20")},
                    MarginCase{"CappedAtTwenty", 0, "25", 20,
                               marginScreen("1", "25", {"Left margin set to 20"})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextStages, MarginBeyondTheIntegerRangeOverflowsAtLine440) {
  for (const std::string answer : {"32768", "-32768"}) {
    screen.keys.type(answer + "\r");
    try {
      askMargin(console(), Columns{0});
      ADD_FAILURE() << answer << " was accepted";
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), errors::overflow) << answer;
      EXPECT_EQ(error.line(), ProgramStep(440)) << answer;
    }
  }
}

// ---- The cleaning pass ----

// Operator's number 2 with double-spacing removal (limit 3), margin 1, no indentation.
TEST_F(TextStages, WorkedExample) {
  writeBytes(sourceFile,
             crlfLines({"One", "", "Two", "", "", "Three", "", "", "", "", "", "Four"}));
  EXPECT_FALSE(pass(passOptions(3, true), Columns{0}, LineColumn{1}));
  EXPECT_EQ(readBytes(outputFile), crlfLines({"One", "Two", " ", "Three", " ", " ", "Four"}));
  EXPECT_EQ(screen.rows(),
            (Lines{"", "One", "Line 2 - deleted", "Two", "Line 4 - deleted", "Line 5 - blank",
                   "Three", "Line 7 - deleted", "Line 8 - blank", "Line 9 - blank",
                   "Line 10 - deleted", "Line 11 - deleted", "Four"}));
  EXPECT_EQ(colourOfRow("One"), 3);
  EXPECT_EQ(colourOfRow("Line 2 - deleted"), 14);
  EXPECT_EQ(colourOfRow("Line 5 - blank"), 7);
  // The blank marker's echo finishes the report's row, in cyan.
  const Cell echo = console().screen().cell(Row(6), Column(15));
  EXPECT_EQ(echo.code, ' ');
  EXPECT_EQ(echo.colour, 3);
  EXPECT_EQ(console().screen().colour(), colours::lightGrey);
}

struct PassCase {
  const char* name;
  std::string source;
  std::int16_t blankLimit;
  bool removeDoubleSpacing;
  std::int16_t leftMargin;
  std::string written;
  Lines screen;  // after the empty line that starts the pass
  friend void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }
};

class Pass : public TextStages, public testing::WithParamInterface<PassCase> {
 protected:
  /// Writes `source`, runs the survey and the pass, and checks the destination's bytes and
  /// the screen of the case.
  void checkRun(const std::string& source, const std::string& written) {
    const PassCase& c = GetParam();
    writeBytes(sourceFile, source);
    surveyThenPass(passOptions(c.blankLimit, c.removeDoubleSpacing), LineColumn{c.leftMargin});
    EXPECT_TRUE(fs::exists(outputFile));
    EXPECT_EQ(readBytes(outputFile), written);
    Lines expected{""};
    expected.insert(expected.end(), c.screen.begin(), c.screen.end());
    while (!expected.empty() && expected.back().empty()) expected.pop_back();
    EXPECT_EQ(screen.rows(), expected);
  }
};

// Each case runs the survey first, so that the pass gets the indentation the file has.
TEST_P(Pass, CleansLaysOutAndWrites) {
  checkRun(GetParam().source, GetParam().written);
}

// The same text with line feeds alone gives the same screen and the same lines, written with
// line feeds alone, the joint of a broken line included.
TEST_P(Pass, UnixFileComesBackAUnixFile) {
  checkRun(lfForm(GetParam().source), lfForm(GetParam().written));
}

const std::string long76 =
    "Seventy-six characters make an output line that is broken once near the edge";
const std::string long80 = "    " + long76;

INSTANTIATE_TEST_SUITE_P(
    Files, Pass,
    testing::Values(
        PassCase{"EmptySourceGivesEmptyFile", "", 2, false, 1, "", {}},
        PassCase{"DefaultKeepsTwoOfFive",
                 crlfLines({"one", "", "", "", "", "", "two"}),
                 2,
                 false,
                 1,
                 crlfLines({"one", " ", " ", "two"}),
                 {"one", "Line 2 - blank", "Line 3 - blank", "Line 4 - deleted", "Line 5 - deleted",
                  "Line 6 - deleted", "two"}},
        PassCase{"ZeroDeletesEveryBlank",
                 crlfLines({"", "one", " ", "\f", "two"}),
                 0,
                 false,
                 1,
                 crlfLines({"one", "two"}),
                 {"Line 1 - deleted", "one", "Line 3 - deleted", "Line 4 - deleted", "two"}},
        PassCase{"DoubleSpacedTextComesOutClose",
                 crlfLines({"one", "", "two", "", "six"}),
                 3,
                 true,
                 1,
                 crlfLines({"one", "two", "six"}),
                 {"one", "Line 2 - deleted", "two", "Line 4 - deleted", "six"}},
        PassCase{"TwoFormFeedsPruned",
                 crlfLines({"Plain", "\f\fText", "\f", "\f "}),
                 2,
                 false,
                 1,
                 crlfLines({"Plain", "Text", " ", " "}),
                 {"Plain", "Line 2 - pruned", "Text", "Line 3 - blank", "Line 4 - blank"}},
        PassCase{"SpaceAndLetterIsText",
                 crlfLines({" a", "   ", "\t\t\t"}),
                 1,
                 false,
                 1,
                 crlfLines({" a", " "}),
                 {" a", "Line 2 - blank", "Line 3 - deleted"}},
        // The common indentation is dropped from the front of a line, never past its text.
        PassCase{"ShortLineUnderAnIndentedFile",
                 crlfLines({"    int main() {", "        return 0;", "}"}),
                 2,
                 false,
                 1,
                 crlfLines({"int main() {", "    return 0;", "}"}),
                 {"int main() {", "    return 0;", "}"}},
        PassCase{"ShortLinesOnlyKeepTheirText",
                 crlfLines({"1", "2", "", "10", "12"}),
                 2,
                 false,
                 3,
                 crlfLines({"  1", "  2", "  ", "  10", "  12"}),
                 {"1", "2", "Line 3 - blank", "10", "12"}},
        // Pruning takes the controls; the spaces among them stay as indentation, dropped
        // where they lie within the common indentation like any other.
        PassCase{"ControlsPrunedSpacesKept",
                 crlfLines({"   x", "   \x01\x02Hello", "\x01 \x02 y"}),
                 2,
                 false,
                 1,
                 crlfLines({"x", "Hello", " y"}),
                 {"x", "Line 2 - pruned", "Hello", "Line 3 - pruned", " y"}},
        PassCase{"FormFeedsInTheMiddle",
                 crlfLines({"a\fb\f\fc"}),
                 2,
                 false,
                 1,
                 crlfLines({"a b  c"}),
                 {"a b  c"}},
        // Indented by four at least: the survey's 4 is dropped, margin 3 put in front.
        PassCase{"CommonIndentReplacedByMargin",
                 crlfLines({"    one", "      two", "", "    three"}),
                 2,
                 false,
                 3,
                 crlfLines({"  one", "    two", "  ", "  three"}),
                 {"one", "  two", "Line 3 - blank", "three"}},
        // One tab in front of every line: the pruned tab is the whole indentation.
        PassCase{"TabIndentedLinesKeepTheirLetters",
                 crlfLines({"\tFirst", "\t  Second", "\tThird"}),
                 2,
                 false,
                 1,
                 crlfLines({"First", "  Second", "Third"}),
                 {"Line 1 - pruned", "First", "Line 2 - pruned", "  Second", "Line 3 - pruned",
                  "Third"}},
        PassCase{"OutputLineOf75NotBroken",
                 crlfLines({long76.substr(1)}),
                 2,
                 false,
                 1,
                 crlfLines({long76.substr(1)}),
                 {long76.substr(1)}},
        PassCase{"WrappedAfterTheSpaceFrom70",
                 crlfLines({long76}),
                 2,
                 false,
                 1,
                 crlfLines({long76.substr(0, 72), " " + long76.substr(71)}),
                 {"Line 1 - wrapped", long76}},
        PassCase{"IndentedEightyBrokenNinetyNot",
                 crlfLines({long80, "    " + long76.substr(1)}),
                 2,
                 false,
                 1,
                 crlfLines({long76.substr(0, 72), " " + long76.substr(71), long76.substr(1)}),
                 {"Line 1 - wrapped", long76, long76.substr(1)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextStages, PrunedReportIsMagentaAndOnARowOfItsOwn) {
  writeBytes(sourceFile, crlfLines({"\f\fText"}));
  pass(passOptions(2, false), Columns{0}, LineColumn{1});
  EXPECT_EQ(screen.rows(), (Lines{"", "Line 1 - pruned", "Text"}));
  EXPECT_EQ(colourOfRow("Line 1 - pruned"), 13);
  EXPECT_EQ(colourOfRow("Text"), 3);
}

// Nothing measured leaves the common indentation at 256: the blank line loses its space,
// the short lines keep their text.
TEST_F(TextStages, NothingMeasuredLosesNoText) {
  writeBytes(sourceFile, crlfLines({"ab", "", "xy"}));
  surveyThenPass(passOptions(2, false), LineColumn{10});
  const std::string margin(9, ' ');
  EXPECT_EQ(readBytes(outputFile), crlfLines({margin + "ab", margin, margin + "xy"}));
  EXPECT_EQ(screen.rows(), (Lines{"", "ab", "Line 2 - blank", "xy"}));
}

TEST_F(TextStages, EscStopsThePassBeforeTheLineJustRead) {
  writeBytes(sourceFile, crlfLines({"one", "two", "three", "four"}));
  screen.keys.type("zq\x1b");  // two keys that do nothing, then Esc at line 3
  EXPECT_TRUE(pass(passOptions(2, false), Columns{0}, LineColumn{1}));
  EXPECT_EQ(readBytes(outputFile), crlfLines({"one", "two"}));
  EXPECT_EQ(screen.rows(), (Lines{"", "one", "two"}));
}

TEST_F(TextStages, EscStopsThePassBeforeTheLineJustReadWhileLaterLinesArePreparedAhead) {
  // Several batches of lines: Esc comes while the lines behind it are being worked out.
  Lines lines;
  for (int i = 1; i <= 3000; ++i) lines.push_back("line " + std::to_string(i));
  writeBytes(sourceFile, crlfLines(lines));
  for (const int escAt : {1, 256, 257, 1500, 3000}) {
    for (int i = 1; i < escAt; ++i) screen.keys.type("z");  // one key looked at per line
    screen.keys.type("\x1b");
    EXPECT_TRUE(pass(passOptions(2, false), Columns{0}, LineColumn{1})) << escAt;
    EXPECT_EQ(readBytes(outputFile), crlfLines(Lines(lines.begin(), lines.begin() + escAt - 1)))
        << escAt;
    if (escAt > 1) {
      EXPECT_EQ(screen.rows().back(), lines[escAt - 2]) << "the last echo";
    }
  }
}

TEST_F(TextStages, MarginZeroFailsAtLine600AfterTheEcho) {
  writeBytes(sourceFile, crlfLines({"", "", "", "first", "second"}));
  try {
    pass(passOptions(0, false), Columns{0}, LineColumn{0});
    FAIL() << "margin 0 was accepted";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), errors::illegalFunctionCall);
    EXPECT_EQ(error.line(), ProgramStep(600));
  }
  devices.closeAllFiles();
  EXPECT_EQ(screen.rows(),
            (Lines{"", "Line 1 - deleted", "Line 2 - deleted", "Line 3 - deleted", "first"}));
  EXPECT_TRUE(fs::exists(outputFile));
  EXPECT_EQ(readBytes(outputFile), "");
}

TEST_F(TextStages, LinesGoToThePrinterWhenPrinting) {
  // The printer takes carriage return and line feed whatever ends the source's lines.
  for (const std::string& source :
       {crlfLines({"one", long76}), lfForm(crlfLines({"one", long76}))}) {
    writeBytes(sourceFile, source);
    fs::remove(printerName);
    PassSettings options = passOptions(2, false);
    options.printLines = true;
    options.writeFile = false;
    surveyThenPass(options, LineColumn{1});
    EXPECT_FALSE(fs::exists(outputFile));
    // The joint's carriage return ends the printer line with a line feed of its own, so the
    // joint's line feed makes an empty printer line.
    EXPECT_EQ(readBytes(printerName),
              "one\r\n" + long76.substr(0, 72) + "\r\n\n " + long76.substr(71) + "\r\n");
  }
}

// Read by the DOS rule whatever it holds, a Unix file is one line with its line feeds in it,
// broken once, and written with CR LF: what every run gave before line ends were looked at.
TEST_F(TextStages, DosRuleOnAUnixFileReadsOneLine) {
  const std::string source = lfForm(crlfLines({"one", "", "", "", "  two"}));
  writeBytes(sourceFile, source);
  surveyThenPass(passOptions(1, false), LineColumn{1}, LineEndChoice::dos);
  EXPECT_EQ(readBytes(outputFile), crlfLines({source}));
  writeBytes(sourceFile, crlfLines({"one", "two"}));
  surveyThenPass(passOptions(1, false), LineColumn{1}, LineEndChoice::unix);
  EXPECT_EQ(readBytes(outputFile), lfForm(crlfLines({"one\r", "two\r"})));
}

TEST_F(TextStages, TestModeWritesNothing) {
  writeBytes(sourceFile, crlfLines({"one"}));
  PassSettings options = passOptions(2, false);  // test mode: neither printed nor written
  options.writeFile = false;
  pass(options, Columns{0}, LineColumn{1});
  EXPECT_FALSE(fs::exists(outputFile));
  EXPECT_FALSE(fs::exists(printerName));
  EXPECT_EQ(screen.rows(), (Lines{"", "one"}));
}

// ---- Failures at their program lines ----

TEST_F(TextStages, MissingSourceFailsAtTheOpeningOfEachRead) {
  struct Stage {
    const char* name;
    std::function<void()> run;
    int programLine;
  };
  const Stage stages[] = {
      {"survey", [&] { survey(); }, 350},
      {"pass", [&] { pass(passOptions(2, false), Columns{0}, LineColumn{1}); }, 460},
  };
  for (const Stage& stage : stages) {
    try {
      stage.run();
      ADD_FAILURE() << stage.name << " opened a missing source";
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), errors::fileNotFound) << stage.name;
      EXPECT_EQ(error.line(), ProgramStep(stage.programLine)) << stage.name;
    }
    devices.closeAllFiles();
  }
}

TEST_F(TextStages, DestinationThatIsTheSourceFailsAtLine470) {
  writeBytes(sourceFile, crlfLines({"one"}));
  PassSettings options = passOptions(2, false);
  options.outputFile = sourceSpec;
  try {
    pass(options, Columns{0}, LineColumn{1});
    FAIL() << "the source was opened for writing";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), errors::fileAlreadyOpen);
    EXPECT_EQ(error.line(), ProgramStep(470));
  }
  devices.closeAllFiles();
  EXPECT_EQ(readBytes(sourceFile), crlfLines({"one"}));
}

}  // namespace
