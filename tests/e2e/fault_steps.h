#pragma once
// Steps of the end-to-end tests of faults and ways out: a run started through the shell so
// that its process number and group are known, the questions answered in turn, a large
// source whose cleaned lines can be told from the screen, and a fixture that checks the
// source is never changed.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/run_steps.h"

namespace e2e::faults {

using namespace std::string_literals;
using run::banner;
using run::keyPrompt;

/// The rows of the questions of a run as they wait, each with its "?".
namespace question {
inline const std::string blankLines = run::answeredRow(run::blankQuestion, "");
inline const std::string doubleSpacing = run::answeredRow(run::doubleQuestion, "");
inline const std::string printing = run::answeredRow(run::printQuestion, "");
inline const std::string destinationFile = run::answeredRow(run::destinationFileQuestion, "");
inline const std::string source = run::answeredRow(run::sourceQuestion, "");
inline const std::string destination = run::answeredRow(run::destinationQuestion, "");
inline const std::string confirm = run::answeredRow(run::confirmQuestion, "");
inline const std::string margin = run::answeredRow(run::marginQuestion, "");
inline const std::string quit = run::answeredRow(run::quitQuestion, "");
}  // namespace question

/// Long enough for a run of the large source to be under way when a test steps in.
inline constexpr milliseconds longWait{20000};
/// Longer than the pause before the key prompt takes its key (keys typed earlier are lost).
inline constexpr milliseconds afterThePause{800};

struct Answer {
  std::string_view question;
  std::string text;
  bool enter = true;  ///< whether Enter follows the text
};

/// Waits for each question in turn and answers it with its text and Enter.
inline void answerInTurn(PtySession& s, const std::vector<Answer>& answers) {
  for (const Answer& a : answers) {
    s.waitForText(a.question);
    s.type(a.text);
    if (a.enter) s.type(keys::enter);
  }
}

/// The answers of a run that cleans `source` into a destination file with the defaults,
/// printing too when `print` is set, up to the margin question.
inline std::vector<Answer> cleaningRun(std::string_view source, bool print = false) {
  std::vector<Answer> answers{{question::blankLines, "2"}, {question::doubleSpacing, "n"}};
  answers.push_back({question::printing, print ? "y" : "n"});
  if (print) answers.push_back({question::destinationFile, "y"});
  answers.insert(answers.end(), {{question::source, std::string(source)},
                                 {question::destination, ""},
                                 {question::confirm, "y"},
                                 {question::margin, "1"}});
  return answers;
}

// The large source: a first line at column 1 (so the survey stops there with margin 1 and
// the cleaning pass keeps every indent), then groups of four lines: an indented text line
// that names its group, two blank lines that are kept and a third that is deleted.
inline constexpr std::string_view crlf = "\r\n";
inline constexpr std::string_view firstLine = "Large source";
inline constexpr int groupLines = 4;

inline std::string textOfGroup(int group) {
  std::array<char, 80> text{};
  std::snprintf(text.data(), text.size(), "    line %07d of the large source, words to fill it",
                group);
  return text.data();
}

/// The source with `groups` groups after the first line.
inline std::string largeSource(int groups) {
  std::string source = std::string(firstLine) + std::string(crlf);
  for (int g = 0; g < groups; ++g) source += textOfGroup(g) + "\r\n\r\n\r\n\r\n";
  return source;
}

/// What the cleaning pass writes for the first `lines` lines of the large source with the
/// defaults and margin 1: a blank line kept is the blank marker, one space.
inline std::string cleanedLines(int lines) {
  std::string result;
  for (int line = 1; line <= lines; ++line) {
    const int place = (line - 2) % groupLines;
    if (line == 1) {
      result += std::string(firstLine) + std::string(crlf);
    } else if (place == 0) {
      result += textOfGroup((line - 2) / groupLines) + std::string(crlf);
    } else if (place < 3) {
      result += " \r\n";
    }
  }
  return result;
}

/// A group number from an echoed text line of the large source.
inline std::optional<int> groupOfEcho(std::string_view row) {
  constexpr std::string_view head = "    line ";
  if (!row.starts_with(head)) return std::nullopt;
  int group = 0;
  const char* digits = row.data() + head.size();
  if (std::from_chars(digits, digits + 7, group).ec != std::errc()) return std::nullopt;
  return group;
}

/// A line number from a line report ("Line 12 - deleted"), as the 16-bit counter shows it.
inline std::optional<int> numberOfReport(std::string_view row) {
  // The number format puts a space before a positive number and "-" before a negative one
  // (line numbers wrap from 32767 to -32768).
  if (!row.starts_with("Line ") && !row.starts_with("Line-")) return std::nullopt;
  row.remove_prefix(row[4] == ' ' ? 5 : 4);
  int number = 0;
  if (std::from_chars(row.data(), row.data() + row.size(), number).ec != std::errc()) {
    return std::nullopt;
  }
  return number;
}

/// How many source lines of the large source the cleaning pass had handled, read from the
/// screen rows above row `below`: the last row names a group or reports a line of it, and the
/// line report's number, counted in 16 bits, places it inside the group above.
inline int linesHandledOnScreen(const PtySession& s, int below) {
  int lastRow = below - 1;
  while (lastRow > 0 && s.rowText(lastRow).empty()) --lastRow;
  for (int row = lastRow; row > 0; --row) {
    const std::optional<int> group = groupOfEcho(s.rowText(row));
    if (!group) continue;
    const int textLine = 2 + *group * groupLines;
    if (row == lastRow) return textLine;
    const std::optional<int> reported = numberOfReport(s.rowText(lastRow));
    if (!reported) break;
    const int after = ((*reported - textLine) % 65536 + 65536) % 65536;
    if (after < 1 || after >= groupLines) break;
    return textLine + after;
  }
  ADD_FAILURE() << "no handled line of the large source above row " << below << ":\n"
                << s.screenText();
  return -1;
}

/// The first row that contains `text`, or 0.
inline int rowWith(const PtySession& s, std::string_view text) {
  for (int row = 1; row <= s.rows(); ++row) {
    if (s.rowText(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

/// Whether `result` is made of whole output lines from the start of `full`.
inline ::testing::AssertionResult isWholeLinePrefix(const std::string& result,
                                                    const std::string& full) {
  if (full.compare(0, result.size(), result) != 0 || result.size() > full.size()) {
    return ::testing::AssertionFailure() << "the destination is not a prefix of the full result";
  }
  if (!result.empty() && !result.ends_with(crlf)) {
    return ::testing::AssertionFailure() << "the destination ends inside a line";
  }
  return ::testing::AssertionSuccess();
}

/// Whether every process of the group `group` has gone, waiting up to two seconds.
inline bool processGroupGone(pid_t group) {
  const Clock::time_point deadline = Clock::now() + milliseconds{2000};
  while (::kill(-group, 0) == 0 || errno != ESRCH) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds{10});
  }
  return true;
}

/// vuzoviraz in `dir`, started through the shell with `prelude` run first and `redirection`
/// after the program's name; the shell writes its process number to the file "pid" and
/// becomes the program, so that the number is the program's and names the process group of
/// its session.
inline PtyOptions throughShell(const TempDir& dir, std::string_view prelude = "",
                               std::string_view redirection = "") {
  PtyOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", "echo $$ > pid; "s + std::string(prelude) + "exec " +
                                 vuzovirazBinary() + std::string(redirection)};
  options.workingDirectory = dir.path();
  return options;
}

/// The process number the shell of throughShell wrote.
inline pid_t programPid(const TempDir& dir) {
  return static_cast<pid_t>(std::stol(dir.read("pid")));
}

/// A fixture with a temporary directory holding the source; every test checks at its end
/// that the source is byte for byte as it was.
class Faults : public ::testing::Test {
 protected:
  void useSource(std::string name, std::string content) {
    sourceName_ = std::move(name);
    source_ = std::move(content);
    dir.write(sourceName_, source_);
  }
  void TearDown() override {
    if (!sourceName_.empty()) {
      EXPECT_TRUE(dir.read(sourceName_) == source_) << sourceName_ << " was changed";
    }
  }
  TempDir dir;

 private:
  std::string sourceName_;
  std::string source_;
};

}  // namespace e2e::faults
