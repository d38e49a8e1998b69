#pragma once
// Steps of a whole run of vuzoviraz in a pseudo-terminal, shared by the end-to-end tests of
// the dialog, the naming and the processing: starting the program in a directory of its own,
// answering each question once it waits, the end of a run, and the screen and colours read
// back.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/e2e/fifo_feed.h"
#include "tests/e2e/harness.h"

namespace e2e::run {

// The last row of each question as it waits (askAnswer adds "? " behind it).
inline constexpr std::string_view blankQuestion =
    "How many consecutive blank lines are to be allowed (2=default,-#=quit) ";
inline constexpr std::string_view doubleQuestion =
    "Is double line spacing to be removed (y/N=default) ";
inline constexpr std::string_view printQuestion =
    "Is the file to be printed (t/y/N=default - use `t' to test program ) ";
inline constexpr std::string_view destinationFileQuestion =
    "Is a destination file to be created (y/N=default) ";
/// The first row of the source question, whose last row is sourceQuestion.
inline constexpr std::string_view sourceQuestionTop =
    "Source filespec [d:\\path\\]filename.ext (use masks * or ? for DIRectory),";
inline constexpr std::string_view sourceQuestion = "else quit ";
/// The first row of the destination question, whose last row is destinationQuestion.
inline constexpr std::string_view destinationQuestionTop =
    "Destination path [d:\\path\\] (default=source path, use masks * or ?";
inline constexpr std::string_view destinationQuestion = "for DIRectory) ";
inline constexpr std::string_view confirmQuestion = "Continue (y/N=default) ";
inline constexpr std::string_view marginQuestion =
    "What should the left margin be set to (default=1,max.=20) ";
inline constexpr std::string_view quitQuestion = "Press [ ENTER ] to quit";

inline constexpr std::string_view keyPrompt = "Hit any key to return to system";
inline constexpr std::string_view banner = "***** ERROR detected ****";
inline constexpr std::string_view escHint = "Press [ ESC ] to abort processing";

/// The name of the printer file that every run gets as LPT1, so that no run reaches a real
/// printer.
inline constexpr std::string_view printerFile = "printer.out";

/// vuzoviraz with `dir` (or `workingDirectory`, when given) as its working directory, the
/// built-in listing (COMSPEC unset) and LPT1 on the file printerFile inside `dir`.
inline PtyOptions vuzovirazIn(const TempDir& dir, std::filesystem::path workingDirectory = {}) {
  PtyOptions options;
  options.program = vuzovirazBinary();
  options.workingDirectory = workingDirectory.empty() ? dir.path() : workingDirectory;
  options.unset.push_back("COMSPEC");
  options.environment["LPT1"] = (dir.path() / printerFile).string();
  return options;
}

/// Waits until the question ending in `prompt` waits for its answer: the cursor's row reads
/// the prompt and "?" and the cursor stands behind the "? ".
inline void waitForQuestion(PtySession& s, std::string_view prompt,
                            milliseconds timeout = defaultTimeout,
                            std::source_location where = std::source_location::current()) {
  const std::string row = std::string(prompt) + "?";
  const int column = static_cast<int>(prompt.size()) + 3;
  s.waitFor(
      "the question \"" + row + "\"",
      [&] {
        const CursorState c = s.cursor();
        return c.column == column && s.rowText(c.row) == row;
      },
      timeout, where);
}

/// The row of the question ending in `prompt` once `text` has been typed as its answer.
inline std::string answeredRow(std::string_view prompt, std::string_view text) {
  return std::string(prompt) + "?" + (text.empty() ? "" : " " + std::string(text));
}

/// Waits for the question ending in `prompt`, types `answer` and Enter, and waits until the
/// program has taken them (it has written something since), so that a question asked again
/// is not mistaken for the one answered.
inline void answer(PtySession& s, std::string_view prompt, std::string_view text,
                   std::source_location where = std::source_location::current()) {
  waitForQuestion(s, prompt, defaultTimeout, where);
  const std::size_t before = s.bytesWritten();
  s.type(text);
  s.type(keys::enter);
  s.waitFor(
      "the answer to be taken", [&] { return s.bytesWritten() > before; }, defaultTimeout, where);
}

/// The answers of the dialog and the naming, up to the confirmation. A question whose answer
/// is nullopt must not be asked; a list of answers is typed at the same question in turn.
struct Dialog {
  std::string blankLimit;
  std::optional<std::string> doubleSpacing{""};
  std::string print;
  std::optional<std::string> destinationFile;
  std::vector<std::string> sources{"memo.txt"};
  std::optional<std::vector<std::string>> destinations{{""}};
};

/// Answers `d` and waits for the confirmation question; returns the screen as it waits there.
/// Checks that the questions that `d` leaves out were not asked.
inline std::string answerDialog(PtySession& s, const Dialog& d,
                                std::source_location where = std::source_location::current()) {
  answer(s, blankQuestion, d.blankLimit, where);
  if (d.doubleSpacing) answer(s, doubleQuestion, *d.doubleSpacing, where);
  answer(s, printQuestion, d.print, where);
  if (d.destinationFile) answer(s, destinationFileQuestion, *d.destinationFile, where);
  for (const std::string& source : d.sources) answer(s, sourceQuestion, source, where);
  if (d.destinations) {
    for (const std::string& directory : *d.destinations) {
      answer(s, destinationQuestion, directory, where);
    }
  }
  waitForQuestion(s, confirmQuestion, defaultTimeout, where);
  const std::string screen = s.screenText();
  EXPECT_EQ(screen.find(doubleQuestion) != std::string::npos, d.doubleSpacing.has_value());
  EXPECT_EQ(screen.find(destinationFileQuestion) != std::string::npos,
            d.destinationFile.has_value());
  EXPECT_EQ(screen.find("Destination path") != std::string::npos, d.destinations.has_value());
  return screen;
}

/// The summary line of the confirmation screen (two rows above the question).
inline std::string summaryRow(const PtySession& s) {
  return s.rowText(s.cursor().row - 2);
}

/// Answers the quit question with Enter and returns the exit status.
inline int quit(PtySession& s, std::source_location where = std::source_location::current()) {
  answer(s, quitQuestion, "", where);
  return s.waitForExit(defaultTimeout, where);
}

/// Runs through `d`, calls `atConfirmation` while the confirmation question waits, confirms
/// with "y", answers the margin question with `margin` and the quit question with Enter;
/// returns the exit status.
inline int runThrough(PtySession& s, const Dialog& d, std::string_view margin = "",
                      const std::function<void()>& atConfirmation = {},
                      std::source_location where = std::source_location::current()) {
  answerDialog(s, d, where);
  if (atConfirmation) atConfirmation();
  answer(s, confirmQuestion, "y", where);
  answer(s, marginQuestion, margin, where);
  return quit(s, where);
}

/// The spooler of printingSlowly: it takes nothing until the test opens the FIFO "gate".
inline std::string heldSpooler(const TempDir& dir) {
  const std::filesystem::path gate = dir.path() / "gate";
  EXPECT_EQ(::mkfifo(gate.c_str(), 0600), 0);
  dir.write("held-spooler", "#!/bin/sh\nread go < gate\nexec cat >/dev/null\n");
  std::filesystem::permissions(dir.path() / "held-spooler", std::filesystem::perms::owner_all);
  return "|" + (dir.path() / "held-spooler").string();
}

/// vuzoviraz in `dir` printing to a spooler that takes nothing until releasePrinter: once
/// the pipe to it is full the pass waits, however fast it is, so that keys come while lines
/// are left.
inline PtyOptions printingSlowly(const TempDir& dir) {
  PtyOptions options = vuzovirazIn(dir);
  options.environment["LPT1"] = heldSpooler(dir);
  return options;
}

/// Lets the spooler of printingSlowly take the printout; the keys typed before are in the
/// terminal by then, and the pass meets them at its next look.
inline void releasePrinter(const TempDir& dir,
                           std::source_location where = std::source_location::current()) {
  const int gate = writeEndOnceRead(dir.path() / "gate");
  EXPECT_GE(gate, 0) << "the spooler did not wait at its gate (line " << where.line() << ")";
  if (gate >= 0) ::close(gate);
}

/// Answers a run that prints and writes memo.kvp, the margin answered `margin`.
inline void answerPrintingRun(PtySession& s, std::string_view margin) {
  Dialog dialog;
  dialog.print = "y";
  dialog.destinationFile = "y";
  answerDialog(s, dialog);
  answer(s, confirmQuestion, "y");
  answer(s, marginQuestion, margin);
}

/// Answers a run that prints and writes memo.kvp up to the pass echoing its lines.
inline void startPrintingPass(PtySession& s) {
  answerPrintingRun(s, "");
  s.waitForText(" of a long file");  // the pass echoes its lines
}

/// Expects `written` to be some of the first whole lines of `whole`, not all of them: what a
/// pass stopped by Esc leaves in the destination.
inline void expectWholeLinesWritten(const std::string& written, const std::string& whole,
                                    std::source_location where = std::source_location::current()) {
  SCOPED_TRACE(testing::Message() << "called from line " << where.line());
  EXPECT_GT(written.size(), 0u);
  EXPECT_LT(written.size(), whole.size());
  EXPECT_TRUE(whole.starts_with(written));
  EXPECT_TRUE(written.ends_with("\r\n"));  // whole lines only
}

/// Waits for the key prompt of an error report, presses a key once the prompt takes keys (the
/// keys typed during its pause are discarded) and returns the exit status.
inline int dismissKeyPrompt(PtySession& s,
                            std::source_location where = std::source_location::current()) {
  s.waitForText(keyPrompt, defaultTimeout, where);
  for (int tries = 0; tries < 40 && s.running(); ++tries) {
    s.type("x");
    std::this_thread::sleep_for(milliseconds{100});
  }
  return s.waitForExit(defaultTimeout, where);
}

/// The row (1-based) that reads exactly `text`, or 0.
inline int rowReading(const PtySession& s, std::string_view text) {
  for (int row = 1; row <= s.rows(); ++row) {
    if (s.rowText(row) == text) return row;
  }
  return 0;
}

/// A whole screen of 25 rows: `rows` from the top, then empty rows.
inline std::string screenOf(const std::vector<std::string>& rows) {
  std::string screen;
  for (int row = 0; row < 25; ++row) {
    if (row > 0) screen += '\n';
    if (static_cast<std::size_t>(row) < rows.size()) screen += rows[row];
  }
  return screen;
}

/// Expects the glyph at `row`, `column` to show the program's colour `cga` on black.
inline void expectColour(const PtySession& s, int row, int column, int cga,
                         std::source_location where = std::source_location::current()) {
  const Cell cell = s.cell(row, column);
  EXPECT_EQ(cell.shownIndex(), ansiIndex(cga))
      << "glyph \"" << cell.glyph << "\" at row " << row << ", column " << column << " (line "
      << where.line() << ")";
  EXPECT_EQ(cell.background, (CellColour{CellColour::Kind::indexed, 0}))
      << "row " << row << ", column " << column << " (line " << where.line() << ")";
}

/// `text` as one word of the shell.
inline std::string shellWord(std::string_view text) {
  std::string word = "'";
  for (const char c : text) word += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return word + "'";
}

/// vuzoviraz in `dir` (as vuzovirazIn) started by the shell as `command`, in which "VZ"
/// stands for the program: pipes and redirections inside the pseudo-terminal, which stays
/// the controlling terminal.
inline PtyOptions shellIn(const TempDir& dir, std::string_view command) {
  PtyOptions options = vuzovirazIn(dir);
  std::string line(command);
  line.replace(line.find("VZ"), 2, shellWord(vuzovirazBinary()));
  options.program = "/bin/sh";
  options.arguments = {"-c", line};
  return options;
}

/// vuzoviraz in `dir` with `arguments`.
inline PtyOptions withArguments(const TempDir& dir, std::vector<std::string> arguments) {
  PtyOptions options = vuzovirazIn(dir);
  options.arguments = std::move(arguments);
  return options;
}

/// A directory that holds the sample memo as memo.txt.
struct MemoDir : TempDir {
  MemoDir() {
    std::ifstream sample(sourceFile("examples/memo.txt"), std::ios::binary);
    write("memo.txt", std::string(std::istreambuf_iterator<char>(sample), {}));
  }
};

/// Runs one case of a table; a wait that runs out fails the case (under its SCOPED_TRACE)
/// and lets the next case run.
inline void runCase(const std::function<void()>& body) {
  try {
    body();
  } catch (const WaitTimeout& timeout) {
    ADD_FAILURE() << timeout.what();
  }
}

/// The names of the entries of `directory`, sorted.
inline std::vector<std::string> entriesOf(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

/// A memo indented by four spaces, with a run of four blank lines, a line long enough to be
/// broken and a line indented deeper than the rest.
inline const std::vector<std::string> memoLines = {
    "    MEMO",
    "",
    "    To:   All staff of the drawing office",
    "",
    "",
    "",
    "",
    "    Subject: the archive moves to the second floor of the new building next month.",
    "        Boxes are in the store room.",
    "    Thank you.",
};

/// `lines`, each followed by carriage return and line feed, as the program writes files.
inline std::string crlfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace e2e::run
