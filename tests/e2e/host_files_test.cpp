// Whole runs of vuzoviraz on files as the host makes them: Unix text files, whose lines end
// with a line feed alone, come back with their own line ends and the screen of the same text
// with CR LF; names in the locale's character set are typed, listed and scripted as the
// screen shows them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/run_steps.h"

namespace e2e {
namespace {

using namespace run;

/// `lines`, each followed by a line feed alone.
std::string lfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

/// The screen when the quit question waits and the destination, for a run on `source`.
struct RunResult {
  std::string screen;
  std::string written;
};

RunResult runOn(const std::string& source, const Dialog& dialog, const std::string& margin,
                const std::vector<std::string>& arguments = {}) {
  TempDir dir;
  dir.write("memo.txt", source);
  PtyOptions options = vuzovirazIn(dir);
  options.arguments = arguments;
  PtySession s(options);
  answerDialog(s, dialog);
  answer(s, confirmQuestion, "y");
  answer(s, marginQuestion, margin);
  waitForQuestion(s, quitQuestion);
  RunResult result{s.screenText(), ""};
  EXPECT_EQ(quit(s), 0);
  result.written = dir.read("memo.kvp");
  EXPECT_EQ(dir.read("memo.txt"), source) << "the source is unchanged";
  return result;
}

TEST(UnixFiles, ComeBackAsUnixFilesWithTheScreenOfTheSameText) {
  const struct {
    const char* name;
    std::string blankLimit;
    std::optional<std::string> doubleSpacing;  // nullopt: not asked
    std::string margin;
    std::vector<std::string> written;
  } cases[] = {
      {"defaults, margin 1",
       "",
       "",
       "1",
       {"MEMO", "", "To:   All staff of the drawing office", "", "",
        "Subject: the archive moves to the second floor of the new building next ", "  month.",
        "    Boxes are in the store room.", "Thank you."}},
      {"no blank lines, margin 4",
       "0",
       std::nullopt,
       "4",
       {"   MEMO", "   To:   All staff of the drawing office",
        "   Subject: the archive moves to the second floor of the new building ",
        "     next month.", "       Boxes are in the store room.", "   Thank you."}},
      {"double spacing removed, margin 3",
       "1",
       "y",
       "3",
       {"  MEMO", "  To:   All staff of the drawing office", "  ",
        "  Subject: the archive moves to the second floor of the new building next ", "    month.",
        "      Boxes are in the store room.", "  Thank you."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runCase([&] {
      Dialog dialog;
      dialog.blankLimit = c.blankLimit;
      dialog.doubleSpacing = c.doubleSpacing;
      const RunResult unix = runOn(lfLines(memoLines), dialog, c.margin);
      EXPECT_EQ(unix.written, lfLines(c.written));
      const RunResult dos = runOn(crlfLines(memoLines), dialog, c.margin);
      EXPECT_EQ(dos.written, crlfLines(c.written));
      EXPECT_EQ(unix.screen, dos.screen);
    });
  }
}

// Read by the DOS rule, a Unix file is one line holding all its line feeds, broken once and
// written with CR LF, as every run read it before line ends were looked at.
TEST(UnixFiles, DosLineEndsReadAUnixFileAsOneLine) {
  const std::string source = lfLines(memoLines);
  const RunResult dos = runOn(source, Dialog{}, "", {"--line-ends=dos"});
  // The common indentation of four goes; no space stands at positions 70 to 76, so the
  // break is the hard one after 75 characters.
  std::string line = source.substr(4);
  ASSERT_EQ(line.substr(69, 7).find(' '), std::string::npos);
  line.insert(75, "-\r\n -");
  EXPECT_EQ(dos.written, line + "\r\n");
  EXPECT_NE(dos.screen.find("Line 1 - wrapped"), std::string::npos);
  EXPECT_EQ(dos.screen.find("Line 2"), std::string::npos);
}

const std::string cafe = "caf\xC3\xA9";  // café, as a UTF-8 host names it

// A name typed on a UTF-8 terminal finds the file of that name; the summary shows it in
// capitals a to z.
TEST(HostNames, ATypedNameFindsTheHostsFile) {
  TempDir dir;
  dir.write(cafe + ".txt", "Hello\r\n");
  PtySession s(vuzovirazIn(dir));
  Dialog d;
  d.sources = {cafe + ".txt"};
  answerDialog(s, d);
  EXPECT_EQ(summaryRow(s), "Processing: \"CAF\xC3\xA9.TXT\" -- to --> \"CAF\xC3\xA9.KVP\"");
  answer(s, confirmQuestion, "y");
  answer(s, marginQuestion, "");
  EXPECT_EQ(quit(s), 0);
  EXPECT_EQ(dir.read(cafe + ".kvp"), "Hello\r\n");
}

// A listing shows the host's names as the screen can show them, "?" for a character it has
// no glyph for; such a file is found by a mask.
TEST(HostNames, AListingShowsTheNamesTheOperatorCanType) {
  TempDir dir;
  dir.write(cafe + ".txt", "x");
  dir.write("\xE2\x82\xAC.txt", "x");  // the euro sign
  PtySession s(vuzovirazIn(dir));
  answer(s, blankQuestion, "");
  answer(s, doubleQuestion, "");
  answer(s, printQuestion, "");
  answer(s, sourceQuestion, "*.txt");
  waitForQuestion(s, sourceQuestion);
  const int listed = rowReading(s, answeredRow(sourceQuestion, "*.txt")) + 1;
  ASSERT_GT(listed, 1);
  EXPECT_EQ(s.rowText(listed), "?.TXT           CAF\xC3\xA9.TXT");
  answer(s, sourceQuestion, "");
  EXPECT_EQ(s.waitForExit(), 0);
}

/// Runs vuzoviraz in `dir` under `locale` with the answer lines `script` on its standard
/// input and the terminal as its screen; answers the exit status.
int runScripted(const TempDir& dir, const std::string& locale, const std::string& script) {
  dir.write("answers", script);
  PtyOptions options = vuzovirazIn(dir);
  options.environment["LANG"] = locale;
  options.environment["VUZOVIRAZ"] = options.program;
  options.program = "/bin/sh";
  options.arguments = {"-c", "exec \"$VUZOVIRAZ\" < answers"};
  PtySession s(options);
  return s.waitForExit();
}

// Script lines are read in the locale's character set, as typed keys are; under the C locale
// their bytes pass as they are, and so do the host's names.
TEST(HostNames, ScriptLinesNameFilesAsTypedKeysDo) {
  for (const char* locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    TempDir dir;
    dir.write(cafe + ".txt", "Hello\r\n");
    EXPECT_EQ(runScripted(dir, locale, "\n\n\n" + cafe + ".txt\n\ny\n\n\n"), 0);
    EXPECT_EQ(dir.read(cafe + ".kvp"), "Hello\r\n");
  }
}

}  // namespace
}  // namespace e2e
