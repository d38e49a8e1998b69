// The margin survey, the margin question and the cleaning pass on the real screen model and
// real files in a temporary directory; the keys come from a script.

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../support/test_console.h"
#include "devices/devices.h"
#include "base/run_error.h"
#include "text/pass_settings.h"
#include "text/cleaning_pass.h"
#include "text/line_layout.h"
#include "text/lines_ahead.h"
#include "text/margin_survey.h"

namespace {

namespace fs = std::filesystem;

using Lines = std::vector<std::string>;

// Names as the operator types them, and the host files they come to (a name that matches no
// file is created in lower case).
constexpr const char* sourceSpec = "SOURCE.TXT";
constexpr const char* outputSpec = "SOURCE.KVP";
constexpr const char* sourceFile = "source.txt";
constexpr const char* outputFile = "source.kvp";
constexpr const char* printerName = "PRINTER.OUT";

/// A fresh directory that the test runs in; removed with everything in it at the end.
class WorkDirectory {
 public:
  WorkDirectory() : previous_(fs::current_path()) {
    std::string pattern = (fs::temp_directory_path() / "vz-text-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    fs::current_path(path_);
    // The printer is a plain file in this directory.
    setenv("LPT1", (path_ / printerName).c_str(), 1);
  }
  ~WorkDirectory() {
    fs::current_path(previous_);
    fs::remove_all(path_);
  }

 private:
  fs::path previous_;
  fs::path path_;
};

void writeBytes(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

std::string readBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// `lines` each followed by CR LF, as files are written.
std::string crlfLines(const Lines& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

/// `bytes` with every CR LF made a line feed alone: the same text as a Unix file.
std::string lfForm(std::string bytes) {
  for (std::size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos; ++at) {
    bytes.erase(at, 1);
  }
  return bytes;
}

PassSettings passOptions(std::int16_t blankLimit, bool removeDoubleSpacing) {
  PassSettings options;
  options.blankLimit = blankLimit;
  options.removeDoubleSpacing = removeDoubleSpacing;
  options.writeFile = true;
  options.sourceSpec = sourceSpec;
  options.sourceFile = sourceSpec;
  options.outputFile = outputSpec;
  return options;
}

class TextStages : public testing::Test {
 protected:
  /// The survey, its files closed, and the screen cleared for what follows.
  SurveyResult survey(LineEndChoice lineEnds = LineEndChoice::automatic) {
    const SurveyResult result = surveyMargin(console(), devices, sourceSpec, lineEnds);
    return result;
  }

  /// The cleaning pass, then the close of all files that the run frame does.
  bool pass(const PassSettings& options, std::int16_t minimumIndent, std::int16_t leftMargin) {
    const bool aborted = runCleaningPass(console(), devices, options, minimumIndent, leftMargin);
    devices.closeAllFiles();
    return aborted;
  }

  /// The cleaning pass after a real survey, with the screen cleared between the two; the pass
  /// keeps the line ends the survey found, as the run frame has it.
  void surveyThenPass(PassSettings options, std::int16_t leftMargin,
                      LineEndChoice lineEnds = LineEndChoice::automatic) {
    const SurveyResult surveyed = survey(lineEnds);
    ASSERT_FALSE(surveyed.aborted);
    console().clearScreen();
    options.lineEnds = surveyed.lineEnds;
    pass(options, surveyed.minimumIndent, leftMargin);
  }

  /// The colour of the first cell of the first screen row that reads `text`.
  int colourOfRow(const std::string& text) const {
    for (int r = 1; r <= Screen::rows; ++r) {
      if (screen.row(r) == text) return screen.console.screen().cell(Row(r), Column(1)).colour;
    }
    ADD_FAILURE() << "no row reads \"" << text << "\"";
    return -1;
  }

  Console& console() { return screen.console; }

  WorkDirectory directory;
  TestConsole screen;
  Devices devices{{}, Printer(printerSinkFromEnvironment())};
};

// ---- The margin survey ----

struct SurveyCase {
  const char* name;
  std::string source;
  int minimumIndent;
  Lines reports;    // the screen rows below "Determining left margin: "
  int linesPolled;  // lines read before the survey ended
  friend void PrintTo(const SurveyCase& c, std::ostream* os) { *os << c.name; }
};

class Survey : public TextStages, public testing::WithParamInterface<SurveyCase> {};

TEST_P(Survey, ReportsEachNewSmallestIndentation) {
  const SurveyCase& c = GetParam();
  writeBytes(sourceFile, c.source);
  for (int i = 0; i < 40; ++i) screen.keys.type("x");  // keys that only get consumed
  const SurveyResult result = survey();
  EXPECT_FALSE(result.aborted);
  EXPECT_EQ(result.minimumIndent, c.minimumIndent);
  Lines expected{"", "Determining left margin:"};
  expected.insert(expected.end(), c.reports.begin(), c.reports.end());
  EXPECT_EQ(screen.rows(), expected);
  int unpolled = 0;
  while (!console().pollKey().empty()) ++unpolled;
  EXPECT_EQ(40 - unpolled, c.linesPolled);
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
  EXPECT_EQ(askMargin(console(), c.minimumIndent), c.leftMargin);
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
      askMargin(console(), 0);
      ADD_FAILURE() << answer << " was accepted";
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), errors::overflow) << answer;
      EXPECT_EQ(error.line(), ProgramLine(440)) << answer;
    }
  }
}

// ---- The cleaning pass ----

// Operator's number 2 with double-spacing removal (limit 3), margin 1, no indentation.
TEST_F(TextStages, WorkedExample) {
  writeBytes(sourceFile,
             crlfLines({"One", "", "Two", "", "", "Three", "", "", "", "", "", "Four"}));
  EXPECT_FALSE(pass(passOptions(3, true), 0, 1));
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
    surveyThenPass(passOptions(c.blankLimit, c.removeDoubleSpacing), c.leftMargin);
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
        PassCase{"SpaceAndLetterIsBlank",
                 crlfLines({" a", "   ", "\t\t\t"}),
                 1,
                 false,
                 1,
                 crlfLines({" "}),
                 {"Line 1 - blank", "Line 2 - deleted", "Line 3 - deleted"}},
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
  pass(passOptions(2, false), 0, 1);
  EXPECT_EQ(screen.rows(), (Lines{"", "Line 1 - pruned", "Text"}));
  EXPECT_EQ(colourOfRow("Line 1 - pruned"), 13);
  EXPECT_EQ(colourOfRow("Text"), 3);
}

TEST_F(TextStages, NothingMeasuredLeavesOnlyTheMargin) {
  writeBytes(sourceFile, crlfLines({"ab", "", "xy"}));
  surveyThenPass(passOptions(2, false), 10);
  EXPECT_EQ(readBytes(outputFile),
            crlfLines({std::string(9, ' '), std::string(9, ' '), std::string(9, ' ')}));
  EXPECT_EQ(screen.rows(), (Lines{"", "", "Line 2 - blank"}));
}

TEST_F(TextStages, EscStopsThePassBeforeTheLineJustRead) {
  writeBytes(sourceFile, crlfLines({"one", "two", "three", "four"}));
  screen.keys.type("zq\x1b");  // two keys that do nothing, then Esc at line 3
  EXPECT_TRUE(pass(passOptions(2, false), 0, 1));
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
    EXPECT_TRUE(pass(passOptions(2, false), 0, 1)) << escAt;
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
    pass(passOptions(0, false), 0, 0);
    FAIL() << "margin 0 was accepted";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), errors::illegalFunctionCall);
    EXPECT_EQ(error.line(), ProgramLine(600));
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
    surveyThenPass(options, 1);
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
  surveyThenPass(passOptions(1, false), 1, LineEndChoice::dos);
  EXPECT_EQ(readBytes(outputFile), crlfLines({source}));
  writeBytes(sourceFile, crlfLines({"one", "two"}));
  surveyThenPass(passOptions(1, false), 1, LineEndChoice::unix);
  EXPECT_EQ(readBytes(outputFile), lfForm(crlfLines({"one\r", "two\r"})));
}

TEST_F(TextStages, TestModeWritesNothing) {
  writeBytes(sourceFile, crlfLines({"one"}));
  PassSettings options = passOptions(2, false);  // test mode: neither printed nor written
  options.writeFile = false;
  pass(options, 0, 1);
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
      {"pass", [&] { pass(passOptions(2, false), 0, 1); }, 460},
  };
  for (const Stage& stage : stages) {
    try {
      stage.run();
      ADD_FAILURE() << stage.name << " opened a missing source";
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), errors::fileNotFound) << stage.name;
      EXPECT_EQ(error.line(), ProgramLine(stage.programLine)) << stage.name;
    }
    devices.closeAllFiles();
  }
}

TEST_F(TextStages, DestinationThatIsTheSourceFailsAtLine470) {
  writeBytes(sourceFile, crlfLines({"one"}));
  PassSettings options = passOptions(2, false);
  options.outputFile = sourceSpec;
  try {
    pass(options, 0, 1);
    FAIL() << "the source was opened for writing";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), errors::fileAlreadyOpen);
    EXPECT_EQ(error.line(), ProgramLine(470));
  }
  devices.closeAllFiles();
  EXPECT_EQ(readBytes(sourceFile), crlfLines({"one"}));
}

// ---- The pass on a file read ahead, and on a pipe read line by line ----

/// Every row the screen showed, as it left the screen (scrolled off or cleared), then the
/// rows still shown: each cell's character and colour.
class RowLog : public RowSink {
 public:
  void rowScrollingOff(const Screen& screen) override { keep(screen, 1); }
  void areaClearing(const Screen& screen) override {
    for (int r = 1; r <= Screen::scrollRows; ++r) keep(screen, r);
  }
  Lines all(const Screen& screen) {
    for (int r = 1; r <= Screen::rows; ++r) keep(screen, r);
    return rows_;
  }

 private:
  void keep(const Screen& screen, int row) {
    std::string cells;
    for (int c = 1; c <= Screen::columns; ++c) {
      const Cell cell = screen.cell(Row(row), Column(c));
      cells += {static_cast<char>(cell.code), static_cast<char>(cell.colour)};
    }
    rows_.push_back(cells);
  }
  Lines rows_;
};

/// Some thousands of lines of every kind the pass treats apart: indented, pruned, blank and
/// blank runs, form feeds, tabs, codes that move the cursor or ring, long lines broken at a
/// space or hard, the longest `longest` bytes; with `failing`, a line of 32,767 bytes near the
/// end, too long to break.
std::string variedSource(unsigned seed, std::size_t longest, bool failing) {
  std::mt19937 random(seed);
  const auto pick = [&](int n) { return static_cast<std::size_t>(random() % static_cast<unsigned>(n)); };
  const std::vector<std::string> words{"text", "a", "margin", "cleaned", "\f", "\t"};
  std::string source;
  for (int line = 0; line < 3000; ++line) {
    std::string text(pick(6), ' ');
    switch (pick(40)) {
      case 0: break;  // blank, or spaces only
      case 1: text = "\x01\x02" + text + "pruned"; break;
      case 2: text += std::string(70 + pick(60), 'x'); break;
      case 3: text += "\x1c\x1d\x07\x0bmoved"; break;
      case 4: text += std::string(longest - text.size(), 'L'); break;
      default:
        for (std::size_t w = pick(20); w > 0; --w) text += words[pick(words.size())] + " ";
    }
    if (failing && line == 2900) text = std::string(Text::maxLength, 'F');
    source += text + "\r\n";
  }
  return source;
}

/// What one pass left: the error it ended with, every screen row, the destination's bytes
/// and the printer's.
struct PassTrace {
  int error = 0;
  int errorLine = 0;
  Lines rows;
  std::string destination;
  std::string printed;
  friend bool operator==(const PassTrace&, const PassTrace&) = default;
};

/// Puts `source` where the pass reads it: in a regular file, or in a pipe that the thread
/// returned feeds (join it after the pass).
std::thread putSource(const std::string& source, bool throughPipe) {
  fs::remove(sourceFile);
  if (!throughPipe) {
    writeBytes(sourceFile, source);
    return std::thread();
  }
  // A pass that ends early leaves the rest unread: the feeder's write then just fails.
  ::signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(::mkfifo(sourceFile, 0600), 0);
  return std::thread([&source] { writeBytes(sourceFile, source); });
}

/// Runs the pass on `source`, written to a regular file or fed through a pipe.
PassTrace tracePass(const std::string& source, bool throughPipe, const PassSettings& options,
                    std::int16_t minimumIndent, std::int16_t leftMargin) {
  fs::remove(outputFile);
  fs::remove(printerName);
  std::thread feeder = putSource(source, throughPipe);
  TestConsole screen;
  RowLog log;
  screen.console.screen().setRowSink(&log);
  Devices devices{{}, Printer(printerSinkFromEnvironment())};
  PassTrace trace;
  try {
    runCleaningPass(screen.console, devices, options, minimumIndent, leftMargin);
  } catch (const RunError& error) {
    trace.error = error.number().value;
    trace.errorLine = error.line().value;
  }
  devices.closeAllFiles();
  if (feeder.joinable()) feeder.join();
  trace.rows = log.all(screen.console.screen());
  trace.destination = readBytes(outputFile);
  trace.printed = readBytes(printerName);
  return trace;
}

TEST_F(TextStages, LinesPreparedAheadShowAndWriteAsLinesReadOneByOne) {
  struct Options {
    std::int16_t blankLimit;
    bool removeDoubleSpacing;
    bool printLines;
    LineEndRule lineEnds;
    std::int16_t minimumIndent;
    std::int16_t leftMargin;
  };
  const std::vector<Options> table{
      {2, false, false, LineEndRule::dos, 0, 1},
      {0, true, true, LineEndRule::dos, 3, 4},
      {1, true, false, LineEndRule::unix, 1, 20},
      {5, false, true, LineEndRule::unix, 2, 1},
  };
  unsigned seed = 1;
  for (const Options& o : table) {
    // The printer takes a call per byte: its runs get no lines of tens of thousands.
    const std::size_t longest = o.printLines ? 2000 : Text::maxLength - 100;
    std::string source = variedSource(seed, longest, seed % 2 == 0);
    ++seed;
    if (o.lineEnds == LineEndRule::unix) source = lfForm(source);
    PassSettings options = passOptions(o.blankLimit, o.removeDoubleSpacing);
    options.printLines = o.printLines;
    options.lineEnds = o.lineEnds;
    const PassTrace ahead = tracePass(source, false, options, o.minimumIndent, o.leftMargin);
    const PassTrace byLine = tracePass(source, true, options, o.minimumIndent, o.leftMargin);
    EXPECT_GT(ahead.rows.size(), 3000u);
    EXPECT_EQ(ahead.error, (seed - 1) % 2 == 0 ? 5 : 0);
    EXPECT_TRUE(ahead == byLine) << "seed " << seed - 1;
  }
}

// ---- Rows no frame could show are not built ----

/// The screen as a frame would show it: every cell, the cursor and the scroll count.
std::string screenState(const Screen& screen) {
  std::string state;
  for (int r = 1; r <= Screen::rows; ++r) {
    for (int c = 1; c <= Screen::columns; ++c) {
      const Cell cell = screen.cell(Row(r), Column(c));
      state += {static_cast<char>(cell.code), static_cast<char>(cell.colour)};
    }
  }
  const CellPosition cursor = screen.visibleCursor();
  return state + std::to_string(cursor.row.value) + "," + std::to_string(cursor.column.value) +
         "," + std::to_string(screen.scrollCount()) + "," + std::to_string(screen.bellCount());
}

/// A display that keeps the state of the screen at every call that could draw a frame.
class FrameLog : public NullDisplay {
 public:
  void present(const Screen& screen, Urgency) override { frames.push_back(screenState(screen)); }
  std::vector<std::string> frames;
};

/// Keys that nobody types, looked at on every call or, as a terminal's are, now and then.
class NoKeys : public ScriptedKeys {
 public:
  explicit NoKeys(bool batched) : batched_(batched) {}
  bool pollsMayBeBatched() const override { return batched_; }

 private:
  bool batched_;
};

/// The frames of a pass over `source` (a regular file), its final screen and its output.
struct FramedPass {
  std::vector<std::string> frames;
  std::string finalScreen;
  std::string destination;
};

/// The pass on `source` through a pipe, line by line, with every poll a look: a frame after
/// every line, each a state the screen stood in; or in a regular file, the lines prepared
/// ahead, with `batchedLooks` as a terminal looks now and then, after `typed`.
FramedPass framePass(const std::string& source, bool throughPipe, bool batchedLooks,
                     const PassSettings& options, std::int16_t leftMargin,
                     const std::string& typed = "") {
  fs::remove(outputFile);
  std::thread feeder = putSource(source, throughPipe);
  FrameLog display;
  NoKeys keys(batchedLooks);
  keys.type(typed);
  Console console(display, keys);
  console.moveCursor(Row(Screen::scrollRows), Column(1));  // as after the run's questions
  Devices devices{{}, Printer(printerSinkFromEnvironment())};
  try {
    runCleaningPass(console, devices, options, 1, leftMargin);
  } catch (const RunError&) {
  }
  devices.closeAllFiles();
  if (feeder.joinable()) feeder.join();
  return FramedPass{display.frames, screenState(console.screen()), readBytes(outputFile)};
}

TEST_F(TextStages, EveryFrameShowsTheScreenAsItStoodAfterSomeLine) {
  // Looked at on every line, the pass shows the screen after each line in turn; looked at now
  // and then (while lines come fast), every frame must be one of those, in the same order,
  // and so must the end.
  for (const bool failing : {false, true}) {
    const std::string source = variedSource(7, 500, failing);
    const PassSettings options = passOptions(2, false);
    const FramedPass everyLine = framePass(source, true, false, options, 3);
    const FramedPass nowAndThen = framePass(source, false, true, options, 3);
    EXPECT_EQ(nowAndThen.finalScreen, everyLine.finalScreen);
    EXPECT_EQ(nowAndThen.destination, everyLine.destination);
    EXPECT_GT(everyLine.frames.size(), 2900u);
    std::size_t at = 0;
    for (const std::string& frame : nowAndThen.frames) {
      while (at < everyLine.frames.size() && everyLine.frames[at] != frame) ++at;
      ASSERT_LT(at, everyLine.frames.size()) << "a frame no line left";
    }
  }
}

TEST_F(TextStages, LinesNotYetShownAreCountedByTheRowsTheyTake) {
  // 400 lines of one kind: where a frame or the end comes, only the lines whose rows are on
  // the screen are built, counted from the bottom. A line counted as more rows than it takes
  // leaves rows of older lines in sight; one counted as fewer only costs time.
  struct Kind {
    const char* name;
    std::function<std::string(int)> line;  // the source line numbered n, indented by one
  };
  const auto wide = [](std::size_t size) {
    return [size](int n) {
      return " " + std::string(size - std::to_string(n).size(), 'w') + std::to_string(n);
    };
  };
  const std::vector<Kind> kinds{
      {"short", [](int n) { return " line " + std::to_string(n); }},
      {"74 characters, the longest not broken", wide(74)},
      {"75 characters, broken", wide(75)},
      {"80 characters", wide(80)},
      {"81 characters", wide(81)},
      {"160 characters", wide(160)},
      {"161 characters", wide(161)},
      {"with a form feed", [](int n) { return " form\ffeed " + std::to_string(n); }},
      {"pruned", [](int n) { return "\x01\x02 pruned " + std::to_string(n); }},
      {"blank runs of two, the second deleted", [](int n) { return n % 3 == 0 ? " text" : ""; }},
      {"blank runs of control codes, the second deleted",
       [](int n) { return n % 3 == 0 ? " text" : "\x01\x01\x01"; }},
      {"empty echo", [](int n) { return n % 2 == 0 ? "ab" : " line " + std::to_string(n); }},
      {"tab and bell among short lines",
       [](int n) { return n % 50 == 0 ? " \tbell\x07" : " line " + std::to_string(n); }},
  };
  const PassSettings options = passOptions(1, false);
  for (const Kind& kind : kinds) {
    Lines lines;
    for (int n = 1; n <= 400; ++n) lines.push_back(kind.line(n));
    const FramedPass everyLine = framePass(crlfLines(lines), true, false, options, 1);
    const FramedPass nowAndThen = framePass(crlfLines(lines), false, true, options, 1);
    EXPECT_EQ(nowAndThen.finalScreen, everyLine.finalScreen) << kind.name;
    std::size_t at = 0;
    for (const std::string& frame : nowAndThen.frames) {
      while (at < everyLine.frames.size() && everyLine.frames[at] != frame) ++at;
      ASSERT_LT(at, everyLine.frames.size()) << kind.name << ": a frame no line left";
    }
  }
}

TEST_F(TextStages, EscNowAndThenLeavesTheScreenOfTheLastLineTaken) {
  Lines lines;
  for (int i = 1; i <= 3000; ++i) lines.push_back("line " + std::to_string(i));
  const PassSettings options = passOptions(2, false);
  const FramedPass everyLine = framePass(crlfLines(lines), true, false, options, 1);
  // Esc is seen at the 31st look: hundreds of lines in while lines come fast, as many looks
  // in as there are lines while they come slowly (a build with sanitizers).
  const FramedPass stopped =
      framePass(crlfLines(lines), false, true, options, 1, std::string(30, 'z') + "\x1b");
  const auto taken = static_cast<std::size_t>(
      std::count(stopped.destination.begin(), stopped.destination.end(), '\n'));
  ASSERT_LT(taken, lines.size());
  EXPECT_EQ(stopped.finalScreen, everyLine.frames[taken]) << "the screen after line " << taken;
}

/// Some thousands of lines for the survey: indentations that now and then go down, short
/// lines (not measured), blank ones and ones of spaces only (measured as the line before);
/// with `settling`, a line at column 1 near the end; with `failing`, a line too long to read
/// just before that end.
std::string surveySource(unsigned seed, bool settling, bool failing) {
  std::mt19937 random(seed);
  std::string source;
  std::size_t indent = 60;
  for (int line = 0; line < 3000; ++line) {
    std::string text;
    switch (random() % 12) {
      case 0: text = "ab"; break;
      case 1: text = ""; break;
      case 2: text = std::string(5, ' '); break;
      case 3: indent -= indent > 8 && random() % 4 == 0 ? random() % 5 : 0; [[fallthrough]];
      default: text = std::string(indent + random() % 20, ' ') + "word " + std::to_string(line);
    }
    if (settling && line == 2500) text = "settles";
    if (failing && line == 2400) text = std::string(Text::maxLength + 1, 'F');
    source += text + "\r\n";
  }
  return source;
}

/// What a survey of `source` showed and found, read as framePass reads the pass.
struct FramedSurvey {
  std::vector<std::string> frames;
  std::string finalScreen;
  SurveyResult result;
  int error = 0;
  int errorLine = 0;
};

FramedSurvey frameSurvey(const std::string& source, bool throughPipe, bool batchedLooks,
                         const std::string& typed = "") {
  std::thread feeder = putSource(source, throughPipe);
  FrameLog display;
  NoKeys keys(batchedLooks);
  keys.type(typed);
  Console console(display, keys);
  console.moveCursor(Row(Screen::scrollRows), Column(1));
  Devices devices{{}, Printer(printerSinkFromEnvironment())};
  FramedSurvey survey;
  try {
    survey.result = surveyMargin(console, devices, sourceSpec, LineEndChoice::dos);
  } catch (const RunError& error) {
    survey.error = error.number().value;
    survey.errorLine = error.line().value;
  }
  devices.closeAllFiles();
  if (feeder.joinable()) feeder.join();
  survey.frames = display.frames;
  survey.finalScreen = screenState(console.screen());
  return survey;
}

TEST_F(TextStages, TheSurveyLookedAtNowAndThenShowsWhatItShowsLookedAtEveryLine) {
  // Its marks written in runs between looks, the survey looked at now and then shows the same
  // reports and marks and ends the same as one looked at every line (through a pipe), and
  // every frame is one of those the other showed, in order; Esc seen at a look leaves one of
  // them too.
  for (const auto& [settling, failing] : {std::pair{false, false}, {true, false}, {false, true}}) {
    const std::string source = surveySource(11, settling, failing);
    const FramedSurvey everyLine = frameSurvey(source, true, false);
    const FramedSurvey nowAndThen = frameSurvey(source, false, true);
    EXPECT_EQ(nowAndThen.finalScreen, everyLine.finalScreen) << settling << failing;
    EXPECT_EQ(nowAndThen.result.minimumIndent, everyLine.result.minimumIndent);
    EXPECT_EQ(nowAndThen.error, everyLine.error);
    EXPECT_EQ(nowAndThen.errorLine, everyLine.errorLine);
    EXPECT_EQ(nowAndThen.error, failing ? errors::illegalFunctionCall.value : 0);
    EXPECT_GT(everyLine.frames.size(), 2000u);
    std::size_t at = 0;
    for (const std::string& frame : nowAndThen.frames) {
      while (at < everyLine.frames.size() && everyLine.frames[at] != frame) ++at;
      ASSERT_LT(at, everyLine.frames.size()) << "a frame no line left";
    }
    const FramedSurvey stopped = frameSurvey(source, false, true, std::string(20, 'z') + "\x1b");
    EXPECT_TRUE(stopped.result.aborted);
    EXPECT_NE(std::find(everyLine.frames.begin(), everyLine.frames.end(), stopped.finalScreen),
              everyLine.frames.end());
  }
}

// ---- Lines read ahead ----

/// Work that keeps each line whole, as its own record.
struct KeepLines {
  using Line = BatchText;
  void prepare(std::string_view line, std::int16_t, LineBatch<BatchText>& batch) {
    batch.lines.push_back(batch.keep(line));
  }
};

TEST(LinesAhead, AWaitingSideSleepsAtOnceWhereTheProcessRunsOnOneProcessor) {
  // On one processor a side that looks while it waits only keeps the other from running.
  cpu_set_t before;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(::sched_getcpu(), &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  const int looksOnOne = LinesAhead<KeepLines>::looksBeforeSleep();
  ASSERT_EQ(::sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(looksOnOne, 0);
  if (CPU_COUNT(&before) > 1) {
    EXPECT_GT(LinesAhead<KeepLines>::looksBeforeSleep(), 0);
  }
}

TEST_F(TextStages, LinesReadAheadComeInOrderInBatchesThatHoldLittleOfLongLines) {
  Lines lines;
  for (int i = 0; i < 600; ++i) lines.push_back(std::string(30000, static_cast<char>('a' + i % 26)));
  lines.emplace_back("short");
  writeBytes(sourceFile, crlfLines(lines));
  FileChannels files;
  files.openForReading(sourceChannel, sourceSpec);
  KeepLines work;
  const auto ahead = LinesAhead<KeepLines>::start(files.reader(sourceChannel), work,
                                                  ProgramLine(480), 0);
  ASSERT_NE(ahead, nullptr);
  std::size_t taken = 0;
  while (true) {
    const LineBatch<BatchText>& batch = ahead->next();
    EXPECT_LE(batch.bytes.size(), LinesAhead<KeepLines>::batchBytes + 30000);
    for (const BatchText text : batch.lines) {
      ASSERT_LT(taken, lines.size());
      EXPECT_EQ(batch.text(text), lines[taken]) << "line " << taken + 1;
      ++taken;
    }
    if (batch.ended) break;
  }
  EXPECT_EQ(taken, lines.size());
}

}  // namespace
