#include "run/file_naming.h"

#include <gtest/gtest.h>

#include "../support/test_console.h"
#include "base/run_error.h"
#include "run/run_options.h"

namespace {

struct SplitCase {
  const char* source;
  const char* baseName;
  const char* sourceDir;
};

TEST(SplitSourceSpec, CutsAtTheFirstDotAndAfterTheLastSeparator) {
  const SplitCase cases[] = {
      {"C:\\DOCS\\REPORT.TXT", "REPORT", "C:\\DOCS\\"},
      {"REPORT", "REPORT", ""},
      {"..\\NOTES.TXT", "", ""},
      {"C:\\A.B\\FILE.TXT", "A", "C:\\"},
      {"A:MEMO.TXT", "MEMO", "A:"},
      {"C:\\DOC\\", "", "C:\\DOC\\"},
      {"", "", ""},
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

TEST(FileNaming, BuildsTheOutputNameFromTheAnswers) {
  const NamingCase cases[] = {
      {"c:\\docs\\report.txt\r\r", "N", "Y", StageResult::goOn, "C:\\DOCS\\REPORT.TXT",
       "C:\\DOCS\\REPORT.KVP"},
      {"report\r\r", "N", "Y", StageResult::goOn, "REPORT", "REPORT.KVP"},
      {"..\\notes.txt\r\r", "N", "Y", StageResult::goOn, "..\\NOTES.TXT", ".KVP"},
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

TEST(FileNaming, RefusesADestinationWithoutFinalSeparator) {
  TestConsole t;
  t.keys.type("memo.txt\ra:\\out\ra:\r");
  RunOptions options;
  options.printMode = "N";
  options.writeFile = "Y";
  runFileNaming(t.console, options);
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
    EXPECT_EQ(error.line(), ProgramLine(717));
  }
}

}  // namespace
