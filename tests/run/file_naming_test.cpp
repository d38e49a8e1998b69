#include "run/file_naming.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/test_console.h"
#include "base/run_error.h"
#include "run/run_options.h"

namespace {

struct SplitCase {
  const char* source;
  const char* baseName;
  const char* sourceDir;
};

// The directory goes first, at the last separator of either kind or the drive's colon; the
// file name is then cut at its last dot, the dots it begins with being part of it.
TEST(SplitSourceSpec, CutsAfterTheLastSeparatorThenAtTheLastDotOfTheFileName) {
  const SplitCase cases[] = {
      {"C:\\DOCS\\REPORT.TXT", "REPORT", "C:\\DOCS\\"},
      {"REPORT", "REPORT", ""},
      {"A:MEMO.TXT", "MEMO", "A:"},
      {"C:\\DOC\\", "", "C:\\DOC\\"},
      {"", "", ""},
      {"..\\NOTES.TXT", "NOTES", "..\\"},
      {"../NOTES.TXT", "NOTES", "../"},
      {"./DOS.TXT", "DOS", "./"},
      {"SUB/DOS.TXT", "DOS", "SUB/"},
      {"C:\\A.B\\FILE.TXT", "FILE", "C:\\A.B\\"},
      {"V1.2/NOTES.TXT", "NOTES", "V1.2/"},
      {"OUT\\V1.2/NOTES", "NOTES", "OUT\\V1.2/"},
      {"REPORT.2023.TXT", "REPORT.2023", ""},
      {"ARCHIVE.TAR.GZ", "ARCHIVE.TAR", ""},
      {".PROFILE", ".PROFILE", ""},
      {"HOME/.PROFILE", ".PROFILE", "HOME/"},
      {".PROFILE.BAK", ".PROFILE", ""},
      {"..X", "..X", ""},
      {"NAME.", "NAME", ""},
      {"B:NOTES.TXT", "NOTES", "B:"},
      // A host name: its bytes as they are.
      {"\xE6\x97\xA5\xE6\x9C\xAC.txt", "\xE6\x97\xA5\xE6\x9C\xAC", ""},
  };
  for (const auto& c : cases) {
    const SourceParts parts = splitSourceSpec(c.source);
    EXPECT_EQ(parts.baseName.str(), c.baseName) << c.source;
    EXPECT_EQ(parts.sourceDir.str(), c.sourceDir) << c.source;
  }
}

struct NamingCase {
  const char* typed;  // the answers, each ended by "\r"
  const char* printMode;
  const char* writeFile;
  StageResult result;
  const char* sourceSpec;
  const char* outputName;
};

// A command-line source is given to its question in a form the answer line takes whole:
// what its value rule would cut goes between quotes, and what would act on the line (a
// control, a quote inside the quotes) or has no code page 437 glyph shows as "?". The test
// runs in the C locale, whose bytes pass as they are.
TEST(FileNaming, AnOperandIsGivenAsTheAnswerLineTakesItWhole) {
  const struct {
    std::string operand;
    std::string typed;
    std::string value;
  } cases[] = {
      {"memo.txt", "memo.txt", "memo.txt"},
      {"a,b.txt", "\"a,b.txt\"", "a,b.txt"},
      {" lead.txt", "\" lead.txt\"", " lead.txt"},
      {"trail ", "\"trail \"", "trail "},
      {"\"q\",r", "\"?q?,r\"", "?q?,r"},
      {"in\"side", "in\"side", "in\"side"},
      {"a\x1b[1m\tb", "a?[1m?b", "a?[1m?b"},
  };
  for (const auto& c : cases) {
    const OperandAnswer given = operandAnswer(c.operand);
    EXPECT_EQ(given.typed, c.typed) << c.operand;
    EXPECT_EQ(given.value, c.value) << c.operand;
  }
}

TEST(FileNaming, BuildsTheOutputNameFromTheAnswers) {
  const NamingCase cases[] = {
      {"c:\\docs\\report.txt\r\r", "N", "Y", StageResult::goOn, "C:\\DOCS\\REPORT.TXT",
       "C:\\DOCS\\REPORT.KVP"},
      {"report\r\r", "N", "Y", StageResult::goOn, "REPORT", "REPORT.KVP"},
      {"..\\notes.txt\r\r", "N", "Y", StageResult::goOn, "..\\NOTES.TXT", "..\\NOTES.KVP"},
      {"report.2023.txt\r\r", "N", "Y", StageResult::goOn, "REPORT.2023.TXT", "REPORT.2023.KVP"},
      {"v1.2/notes.txt\r\r", "N", "Y", StageResult::goOn, "V1.2/NOTES.TXT", "V1.2/NOTES.KVP"},
      {"v1.2/notes.txt\rout/\r", "N", "Y", StageResult::goOn, "V1.2/NOTES.TXT", "OUT/NOTES.KVP"},
      {".profile\r\r", "N", "Y", StageResult::goOn, ".PROFILE", ".PROFILE.KVP"},
      {"memo.txt\ra:\r", "N", "Y", StageResult::goOn, "MEMO.TXT", "A:MEMO.KVP"},
      {"memo.txt\ra:\\out\rb:\\out\\\r", "N", "Y", StageResult::goOn, "MEMO.TXT",
       "B:\\OUT\\MEMO.KVP"},
      {"memo.txt\r", "T", "", StageResult::goOn, "MEMO.TXT", ""},
      {"memo.txt\r", "Y", "N", StageResult::goOn, "MEMO.TXT", ""},
      {"\r", "N", "Y", StageResult::quit, "", ""},
  };
  for (const auto& c : cases) {
    TestConsole t;
    t.keys.type(c.typed);
    RunOptions options;
    options.printMode = c.printMode;
    options.writeFile = c.writeFile;
    EXPECT_EQ(runFileNaming(t.console, options), c.result) << c.typed;
    EXPECT_EQ(options.sourceSpec.str(), c.sourceSpec) << c.typed;
    EXPECT_EQ(options.outputName.str(), c.outputName) << c.typed;
  }
}

/// The file naming of a run that writes a file, on the answers `typed`.
RunOptions namedWritingAFile(TestConsole& t, const char* typed) {
  t.keys.type(typed);
  RunOptions options;
  options.printMode = "N";
  options.writeFile = "Y";
  runFileNaming(t.console, options);
  return options;
}

// The files are opened as spelled, not in the capitals the screen shows; the output name is
// spelled from the answers too, with the extension in the lower case the program makes.
TEST(FileNaming, OpensTheFilesAsTheAnswersSpellThem) {
  TestConsole t;
  const RunOptions options = namedWritingAFile(t, "Sub/Memo.Txt\rOut/\r");
  EXPECT_EQ(options.sourceFile.spelling, "Sub/Memo.Txt");
  EXPECT_EQ(options.outputFile.spelling, "Out/Memo.kvp");
  EXPECT_EQ(options.outputName.str(), "OUT/MEMO.KVP");
}

TEST(FileNaming, RefusesADestinationWithoutFinalSeparator) {
  TestConsole t;
  namedWritingAFile(t, "memo.txt\ra:\\out\ra:\r");
  const std::vector<std::string> expected = {
      "Source filespec [d:\\path\\]filename.ext (use masks * or ? for DIRectory),",
      "else quit ? memo.txt",
      "",
      "Destination path [d:\\path\\] (default=source path, use masks * or ?",
      "for DIRectory) ? a:\\out",
      "",
      "Path must end with a colon (:) or backslash (\\), enter again...",
      "Destination path [d:\\path\\] (default=source path, use masks * or ?",
      "for DIRectory) ? a:",
      "",
  };
  std::vector<std::string> rows = t.rows();
  rows.resize(expected.size());
  EXPECT_EQ(rows, expected);
}

TEST(FileNaming, AListingCommandThatCannotRunIsError5AtLine717) {
  TestConsole t;
  t.keys.type(std::string(120, '*') + "\r");
  RunOptions options;
  try {
    runFileNaming(t.console, options);
    FAIL() << "no error";
  } catch (const RunError& error) {
    EXPECT_EQ(error.number(), errors::illegalFunctionCall);
    EXPECT_EQ(error.line(), ProgramStep(717));
  }
}

}  // namespace
