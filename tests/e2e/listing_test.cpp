// Whole runs of vuzoviraz that name their files: directory listings for answers with masks
// (built in, or by the program that COMSPEC names), the destination directory and its check,
// and the output name made from the source name, on real files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/run_steps.h"

namespace e2e {
namespace {

using namespace run;

const std::string refusal = "Path must end with a colon (:) or backslash (\\), enter again...";

/// Answers the option dialog with its defaults, up to the source question.
void toTheSourceQuestion(PtySession& s) {
  answer(s, blankQuestion, "");
  answer(s, doubleQuestion, "");
  answer(s, printQuestion, "");
}

/// Expects the two-row question whose rows are `firstRow` and `prompt` to wait on the bottom
/// rows of the log (23 and 24).
void expectAskedAgainBelow(PtySession& s, std::string_view firstRow, std::string_view prompt) {
  waitForQuestion(s, prompt);
  EXPECT_EQ(s.cursor().row, 24);
  EXPECT_EQ(s.rowText(23), firstRow);
}

TEST(ListingOfAMask, BuiltInListingShowsTheMatchingNamesWideAndAsksAgain) {
  TempDir dir;
  dir.write("memo.txt", "Hello\r\n");
  dir.write("Notes.TXT", "x");
  dir.write("other.doc", "x");
  PtySession s(vuzovirazIn(dir));
  toTheSourceQuestion(s);
  answer(s, sourceQuestion, "*.txt");
  expectAskedAgainBelow(s, sourceQuestionTop, sourceQuestion);
  const int listed = rowReading(s, answeredRow(sourceQuestion, "*.txt")) + 1;
  ASSERT_GT(listed, 1);
  EXPECT_EQ(s.rowText(listed), "MEMO.TXT        NOTES.TXT");
  EXPECT_FALSE(s.screenContains("OTHER.DOC"));
  answer(s, sourceQuestion, "memo.txt");    // the mask answer was not kept
  answer(s, destinationQuestion, "*.kvp");  // a mask that matches nothing
  expectAskedAgainBelow(s, destinationQuestionTop, destinationQuestion);
  answer(s, destinationQuestion, "");
  waitForQuestion(s, confirmQuestion);
  EXPECT_EQ(summaryRow(s), "Processing: \"MEMO.TXT\" -- to --> \"MEMO.KVP\"");
  answer(s, confirmQuestion, "n");
  EXPECT_EQ(s.waitForExit(), 0);
}

TEST(ListingOfAMask, TheProgramNamedByComspecListsOnTheConsole) {
  TempDir dir;
  const std::filesystem::path shell =
      dir.write("shell.sh", "#!/bin/sh\nprintf '[%s]\\n' \"$@\"\necho listed by the shell\n");
  std::filesystem::permissions(shell, std::filesystem::perms::owner_all);
  PtyOptions options = vuzovirazIn(dir);
  std::erase(options.unset, "COMSPEC");
  options.environment["COMSPEC"] = shell.string();
  PtySession s(options);
  toTheSourceQuestion(s);
  answer(s, sourceQuestion, "*.t?t");
  expectAskedAgainBelow(s, sourceQuestionTop, sourceQuestion);
  const int listed = rowReading(s, answeredRow(sourceQuestion, "*.t?t")) + 1;
  ASSERT_GT(listed, 1);
  EXPECT_EQ(s.rowText(listed), "[/C]");
  EXPECT_EQ(s.rowText(listed + 1), "[DIR *.t?t /w/p]");
  EXPECT_EQ(s.rowText(listed + 2), "listed by the shell");
  answer(s, sourceQuestion, "");  // an empty source ends the run
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(s.screenText(), screenOf({}));
}

/// The root-based operator name of `path` ("C:\TMP\...") and its form in capitals.
std::string operatorName(const std::filesystem::path& path) {
  std::string name = "c:" + path.string();
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}
std::string capitals(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

/// `text` with "{dir}" replaced by `directory`.
std::string withDirectory(std::string text, const std::string& directory) {
  const std::size_t at = text.find("{dir}");
  return at == std::string::npos ? text : text.replace(at, 5, directory);
}

/// Expects the summary of the confirmation screen to read `expected`, on one row or, when it
/// is too long for one, on two (the item rule moves the output name to the next row, behind
/// its opening quote).
void expectSummary(const PtySession& s, const std::string& expected) {
  const int row = s.cursor().row - 2;
  if (expected.size() <= 80) {
    EXPECT_EQ(s.rowText(row), expected);
  } else {
    EXPECT_EQ(s.rowText(row - 1) + s.rowText(row), expected);
  }
}

TEST(ListingNames, OutputNameComesFromTheSourceAndTheDestinationDirectory) {
  const struct {
    std::string source;                     // the answer; {dir} is the run's directory
    std::vector<std::string> destinations;  // typed in turn; all but the last are refused
    std::string fileOnDisk;                 // the source, relative to the run's directory
    std::string workingDirectory;           // relative to the run's directory
    std::string summaryTail;                // behind " -- to --> "
    std::string outputOnDisk;               // relative to the run's directory
  } cases[] = {
      {"memo.txt", {""}, "memo.txt", "", "\"MEMO.KVP\"", "memo.kvp"},
      {"report", {""}, "report", "", "\"REPORT.KVP\"", "report.kvp"},
      {"a:memo.txt", {""}, "memo.txt", "", "\"A:MEMO.KVP\"", "memo.kvp"},
      {"memo.txt", {"a:"}, "memo.txt", "", "\"A:MEMO.KVP\"", "memo.kvp"},
      {"memo.txt", {"a:\\out", "sub", "a:"}, "memo.txt", "", "\"A:MEMO.KVP\"", "memo.kvp"},
      {"memo.txt", {"Sub\\"}, "memo.txt", "", "\"SUB\\MEMO.KVP\"", "sub/memo.kvp"},
      {"Sub/Memo.txt", {""}, "sub/memo.txt", "", "\"SUB/MEMO.KVP\"", "sub/memo.kvp"},
      {"..\\notes.txt", {""}, "notes.txt", "work", "\"..\\NOTES.KVP\"", "notes.kvp"},
      {"{dir}\\report.txt", {""}, "report.txt", "work", "\"{dir}\\REPORT.KVP\"", "report.kvp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("source " + c.source + ", destinations " + testing::PrintToString(c.destinations));
    runCase([&] {
      TempDir dir;
      const std::string root = operatorName(dir.path());
      std::filesystem::create_directory(dir.path() / "sub");
      std::filesystem::create_directory(dir.path() / "work");
      dir.write(c.fileOnDisk, "Hello\r\n");
      PtySession s(vuzovirazIn(dir, dir.path() / c.workingDirectory));
      Dialog d;
      d.sources = {withDirectory(c.source, root)};
      d.destinations = c.destinations;
      const int status = runThrough(s, d, "", [&] {
        expectSummary(s, "Processing: \"" + capitals(withDirectory(c.source, root)) +
                             "\" -- to --> " + withDirectory(c.summaryTail, capitals(root)));
        EXPECT_EQ(s.screenContains(refusal), c.destinations.size() > 1);
      });
      EXPECT_EQ(status, 0);
      EXPECT_EQ(dir.read(c.outputOnDisk), "Hello\r\n");
    });
  }
}

TEST(ListingNames, ADestinationNotEndingInASeparatorIsRefusedAndAskedAgain) {
  TempDir dir;
  dir.write("memo.txt", "Hello\r\n");
  PtySession s(vuzovirazIn(dir));
  toTheSourceQuestion(s);
  answer(s, sourceQuestion, "memo.txt");
  answer(s, destinationQuestion, "a:\\out");
  expectAskedAgainBelow(s, destinationQuestionTop, destinationQuestion);
  EXPECT_EQ(s.rowText(19), destinationQuestionTop);
  EXPECT_EQ(s.rowText(20), std::string(destinationQuestion) + "? a:\\out");
  EXPECT_EQ(s.rowText(21), "");
  EXPECT_EQ(s.rowText(22), refusal);
  answer(s, destinationQuestion, "");
  answer(s, confirmQuestion, "");
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"memo.txt"});
}

}  // namespace
}  // namespace e2e
