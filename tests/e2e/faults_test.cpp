// vuzoviraz under faults and at every way out, on a real terminal: Esc, a full disk, a file
// size limit, a printer that stops taking bytes, termination signals and a terminal that goes
// away. The source is never changed, the destination holds exactly the lines handled before
// the fault, no process is left behind and the terminal mode is as the program found it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/e2e/fifo_feed.h"
#include "tests/e2e/harness.h"
#include "tests/e2e/run_steps.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

/// The questions of a run as the screen shows them, each with its "?".
namespace question {
constexpr std::string_view blankLines = "(2=default,-#=quit) ?";
constexpr std::string_view doubleSpacing = "Is double line spacing to be removed (y/N=default) ?";
constexpr std::string_view printing = "use `t' to test program ) ?";
constexpr std::string_view destinationFile = "Is a destination file to be created (y/N=default) ?";
constexpr std::string_view source = "else quit ?";
constexpr std::string_view destination = "for DIRectory) ?";
constexpr std::string_view confirm = "Continue (y/N=default) ?";
constexpr std::string_view margin = "What should the left margin be set to (default=1,max.=20) ?";
constexpr std::string_view quit = "Press [ ENTER ] to quit?";
}  // namespace question

constexpr std::string_view banner = "***** ERROR detected ****";
constexpr std::string_view keyPrompt = "Hit any key to return to system";
/// Long enough for a run of the large source to be under way when a test steps in.
constexpr milliseconds longWait{20000};
/// Longer than the pause before the key prompt takes its key (keys typed earlier are lost).
constexpr milliseconds afterThePause{800};

struct Answer {
  std::string_view question;
  std::string text;
  bool enter = true;  ///< whether Enter follows the text
};

/// Waits for each question in turn and answers it with its text and Enter.
void answerInTurn(PtySession& s, const std::vector<Answer>& answers) {
  for (const Answer& a : answers) {
    s.waitForText(a.question);
    s.type(a.text);
    if (a.enter) s.type(keys::enter);
  }
}

/// The answers of a run that cleans `source` into a destination file with the defaults,
/// printing too when `print` is set, up to the margin question.
std::vector<Answer> cleaningRun(std::string_view source, bool print = false) {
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
constexpr std::string_view crlf = "\r\n";
constexpr std::string_view firstLine = "Large source";
constexpr int groupLines = 4;

std::string textOfGroup(int group) {
  std::array<char, 80> text{};
  std::snprintf(text.data(), text.size(), "    line %07d of the large source, words to fill it",
                group);
  return text.data();
}

/// The source with `groups` groups after the first line.
std::string largeSource(int groups) {
  std::string source = std::string(firstLine) + std::string(crlf);
  for (int g = 0; g < groups; ++g) source += textOfGroup(g) + "\r\n\r\n\r\n\r\n";
  return source;
}

/// What the cleaning pass writes for the first `lines` lines of the large source with the
/// defaults and margin 1: a blank line kept is the blank marker, one space.
std::string cleanedLines(int lines) {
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
std::optional<int> groupOfEcho(std::string_view row) {
  constexpr std::string_view head = "    line ";
  if (!row.starts_with(head)) return std::nullopt;
  int group = 0;
  const char* digits = row.data() + head.size();
  if (std::from_chars(digits, digits + 7, group).ec != std::errc()) return std::nullopt;
  return group;
}

/// A line number from a line report ("Line 12 - deleted"), as the 16-bit counter shows it.
std::optional<int> numberOfReport(std::string_view row) {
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
int linesHandledOnScreen(const PtySession& s, int below) {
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
int rowWith(const PtySession& s, std::string_view text) {
  for (int row = 1; row <= s.rows(); ++row) {
    if (s.rowText(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

/// Whether `result` is made of whole output lines from the start of `full`.
::testing::AssertionResult isWholeLinePrefix(const std::string& result, const std::string& full) {
  if (full.compare(0, result.size(), result) != 0 || result.size() > full.size()) {
    return ::testing::AssertionFailure() << "the destination is not a prefix of the full result";
  }
  if (!result.empty() && !result.ends_with(crlf)) {
    return ::testing::AssertionFailure() << "the destination ends inside a line";
  }
  return ::testing::AssertionSuccess();
}

/// Whether every process of the group `group` has gone, waiting up to two seconds.
bool processGroupGone(pid_t group) {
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
PtyOptions throughShell(const TempDir& dir, std::string_view prelude = "",
                        std::string_view redirection = "") {
  PtyOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", "echo $$ > pid; "s + std::string(prelude) + "exec " +
                                 vuzovirazBinary() + std::string(redirection)};
  options.workingDirectory = dir.path();
  return options;
}

/// The process number the shell of throughShell wrote.
pid_t programPid(const TempDir& dir) {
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

// ---- Esc and the termination signals while the large source is being cleaned ----

/// The answers of a run that cleans large.txt with the defaults, one line each.
constexpr std::string_view scriptedAnswers = "2\nn\nn\nlarge.txt\n\ny\n1\n\n";

struct Interruption {
  const char* name;
  /// Steps in while the line reports scroll.
  std::function<void(PtySession&, pid_t)> act;
  int exitStatus;
  /// Whether the run ends through its closing stage (Files closed, the abort message).
  bool closes;
  /// Whether the answers come from a file on standard input instead of the terminal.
  bool scripted = false;
};
void PrintTo(const Interruption& i, std::ostream* out) {
  *out << i.name;
}

std::function<void(PtySession&, pid_t)> sendSignal(int signalNumber) {
  return [signalNumber](PtySession&, pid_t pid) { ::kill(pid, signalNumber); };
}

class Interrupted : public Faults, public ::testing::WithParamInterface<Interruption> {};

INSTANTIATE_TEST_SUITE_P(
    Faults, Interrupted,
    ::testing::Values(Interruption{"Esc", [](PtySession& s, pid_t) { s.typeAlone(keys::esc); }, 0,
                                   true},
                      Interruption{"SIGTERM", sendSignal(SIGTERM), 128 + SIGTERM, false},
                      Interruption{"SIGHUP", sendSignal(SIGHUP), 128 + SIGHUP, false},
                      Interruption{"SIGQUIT", sendSignal(SIGQUIT), 128 + SIGQUIT, false},
                      Interruption{"SIGUSR1", sendSignal(SIGUSR1), 128 + SIGUSR1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The answers on standard input, the terminal for the screen alone: the signals end the run
// all the same.
INSTANTIATE_TEST_SUITE_P(
    AnswersFromAFile, Interrupted,
    ::testing::Values(Interruption{"SIGTERM", sendSignal(SIGTERM), 128 + SIGTERM, false, true},
                      Interruption{"SIGHUP", sendSignal(SIGHUP), 128 + SIGHUP, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(Interrupted, TheDestinationHoldsExactlyTheLinesHandledAndTheTerminalIsRestored) {
  constexpr int groups = 100000;
  useSource("large.txt", largeSource(groups));
  std::optional<PtySession> session;
  if (GetParam().scripted) {
    dir.write("answers", scriptedAnswers);
    session.emplace(throughShell(dir, "ulimit -c 0; ", " < answers"));
  } else {
    // The pass prints to a spooler that takes nothing until it is let go: once the pipe to
    // it is full the pass waits there, however fast it is, so that the interruption always
    // comes while lines are left; Esc is then met at the next look after the spooler goes on.
    session.emplace(
        throughShell(dir, "ulimit -c 0; LPT1='" + run::heldSpooler(dir) + "'; export LPT1; "));
    answerInTurn(*session, cleaningRun("large.txt", true));
  }
  PtySession& s = *session;
  s.waitForText(" - deleted", longWait);  // under way, far from the end
  const pid_t pid = programPid(dir);
  GetParam().act(s, pid);
  if (GetParam().closes) run::releasePrinter(dir);
  int handled = 0;
  if (GetParam().closes) {
    s.waitForText(question::quit);
    EXPECT_NE(rowWith(s, "*** Program aborted ***"), 0);
    handled = linesHandledOnScreen(s, rowWith(s, "Files closed"));
    s.type(keys::enter);
  }
  EXPECT_EQ(s.waitForExit(), GetParam().exitStatus);
  EXPECT_TRUE(processGroupGone(pid));
  EXPECT_EQ(s.terminalMode(), s.initialMode());
  if (!GetParam().closes) handled = linesHandledOnScreen(s, s.rows());
  EXPECT_LT(handled, 1 + groups * groupLines) << "the run was not stopped";
  const std::string written = dir.read("large.kvp");
  EXPECT_TRUE(isWholeLinePrefix(written, cleanedLines(1 + groups * groupLines)));
  EXPECT_TRUE(written == cleanedLines(handled))
      << "written " << written.size() << " bytes, handled lines " << handled << " make "
      << cleanedLines(handled).size();
}

TEST_F(Faults, EscDuringTheSurveySkipsTheMarginQuestionAndWritesNothing) {
  // Short lines all indented by 4: every one is measured. They come through a FIFO that
  // then holds still, so that the survey is reading them whenever the Esc comes.
  std::string source;
  // More than the first block the opening waits for.
  for (int line = 0; line < 20000; ++line) source += "    x\r\n";
  FifoFeed feed(dir.path() / "large.txt");
  PtySession s(throughShell(dir));
  std::vector<Answer> answers = cleaningRun("large.txt");
  answers.pop_back();  // no margin question comes
  answerInTurn(s, answers);
  ASSERT_TRUE(feed.write(source));
  s.waitForText(std::string(80, '.'));  // progress marks fill rows
  s.typeAlone(keys::esc);
  s.waitForText(question::quit);
  const int closed = rowWith(s, "Files closed");
  ASSERT_NE(closed, 0);
  EXPECT_EQ(s.rowText(closed + 1), "");
  EXPECT_EQ(s.rowText(closed + 2), "*** Program aborted ***");
  EXPECT_EQ(s.cell(closed + 2, 1).shownIndex(), ansiIndex(12));
  EXPECT_EQ(s.rowText(closed + 3), "Files closed");
  EXPECT_EQ(rowWith(s, "left margin is"), 0) << s.screenText();
  s.type(keys::enter);
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_FALSE(fs::exists(dir.path() / "large.kvp"));
  EXPECT_EQ(s.terminalMode(), s.initialMode());
}

// ---- A destination or a printer that stops taking bytes ----

constexpr std::string_view printerScript = "#!/bin/sh\nhead -c 100 > printed\n";

struct SinkFault {
  const char* name;
  int groups;
  /// Run by the shell before it becomes the program.
  std::string_view prelude;
  /// Makes the destination fail: a link to the full device instead of a file.
  bool destinationFull;
  /// Prints through a spooler that takes 100 bytes and goes away.
  bool printer;
  std::string_view report;
  /// The exit status: the reported error's number.
  int status;
};
void PrintTo(const SinkFault& f, std::ostream* out) {
  *out << f.name;
}

class SinkFails : public Faults, public ::testing::WithParamInterface<SinkFault> {};

INSTANTIATE_TEST_SUITE_P(
    Faults, SinkFails,
    ::testing::Values(
        SinkFault{"DiskFullAtTheLastBlock", 2, "", true, false,
                  "Disk full in line 640 of module KORVA3H  at address 0F3A:0280", 61},
        SinkFault{"DiskFullWhileWriting", 5000, "", true, false,
                  "Disk full in line 610 of module KORVA3H  at address 0F3A:0262", 61},
        SinkFault{"FileSizeLimit", 5000, "ulimit -f 8; trap '' XFSZ; ", false, false,
                  "Disk full in line 610 of module KORVA3H  at address 0F3A:0262", 61},
        SinkFault{"PrinterGoneMidRun", 20000, "", false, true,
                  "Device unavailable in line 620 of module KORVA3H  at address 0F3A:026C", 68},
        // The printer fails before a block of the destination was written out; writing it
        // out in the trap routine fails again, and that error is not trapped: no banner.
        SinkFault{"DiskFullWhileTheTrapCloses", 500, "", true, true,
                  "Disk full in line 670 of module KORVA3H  at address 0F3A:029E", 61}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(SinkFails, TheReportEndsTheRunAndTheDestinationKeepsWhatWasWritten) {
  const SinkFault& fault = GetParam();
  useSource("large.txt", largeSource(fault.groups));
  if (fault.destinationFull) fs::create_symlink("/dev/full", dir.path() / "large.kvp");
  PtyOptions options = throughShell(dir, fault.prelude);
  if (fault.printer) {
    const fs::path spooler = dir.write("spool.sh", printerScript);
    fs::permissions(spooler, fs::perms::owner_all);
    options.environment["LPT1"] = "|" + spooler.string();
  }
  PtySession s(options);
  answerInTurn(s, cleaningRun("large.txt", fault.printer));
  s.waitForText(keyPrompt, longWait);
  const int reportRow = rowWith(s, fault.report);
  ASSERT_NE(reportRow, 0) << s.screenText();
  EXPECT_EQ(s.rowText(reportRow - 1), "");
  EXPECT_EQ(s.rowText(reportRow + 1), "");
  EXPECT_EQ(s.rowText(reportRow + 2), keyPrompt);
  const bool trapped = fault.report.find("line 670") == std::string_view::npos;
  if (trapped) {
    EXPECT_EQ(s.rowText(reportRow - 3), banner);
    EXPECT_EQ(s.rowText(reportRow - 2), "Files closed");
  } else {
    EXPECT_EQ(rowWith(s, banner), 0) << s.screenText();
  }
  const int handled = linesHandledOnScreen(s, reportRow - (trapped ? 3 : 1));
  EXPECT_EQ(run::dismissKeyPrompt(s), fault.status);
  EXPECT_TRUE(processGroupGone(programPid(dir)));
  EXPECT_EQ(s.terminalMode(), s.initialMode());

  const std::string full = cleanedLines(1 + fault.groups * groupLines);
  if (!fault.destinationFull) {
    const std::string written = dir.read("large.kvp");
    if (fault.printer) {
      // The line whose printing failed went to the file first.
      EXPECT_TRUE(written == cleanedLines(handled)) << "written " << written.size() << " bytes";
      EXPECT_TRUE(dir.read("printed").starts_with("Filespec:  LARGE.TXT\r\n \r\nLarge source"));
    } else {
      // The whole lines of what the limit let through, and nothing after them.
      std::size_t whole = 0;
      while (cleanedLines(whole + 1).size() <= 4096) ++whole;
      EXPECT_TRUE(written == cleanedLines(whole)) << "written " << written.size() << " bytes";
    }
  }
}

// ---- Every way out leaves the terminal as the program found it ----

/// A small indented memo.
constexpr std::string_view memo = "    Dear all,\r\n\r\n    the memo.\r\n";

struct Ending {
  const char* name;
  std::vector<Answer> answers;
  /// What the screen shows at the end, before the last key.
  std::string_view shown;
  /// Whether the end waits for one more key (the key prompt) rather than ending at once.
  bool keyPrompt;
  /// Whether the destination has been written.
  bool written;
  /// The exit status: 0, the reported error's number, or that of SIGINT after a break.
  int status = 0;
};
void PrintTo(const Ending& e, std::ostream* out) {
  *out << e.name;
}

/// The answers of cleaningRun up to the question of `last`, which gets `last` instead.
std::vector<Answer> cleaningRunUntil(std::string_view source, Answer last) {
  std::vector<Answer> answers = cleaningRun(source);
  while (answers.back().question != last.question) answers.pop_back();
  answers.back() = std::move(last);
  return answers;
}

class EveryEnd : public Faults, public ::testing::WithParamInterface<Ending> {};

INSTANTIATE_TEST_SUITE_P(
    Faults, EveryEnd,
    ::testing::Values(
        Ending{"NormalEnd",
               [] {
                 std::vector<Answer> answers = cleaningRun("memo.txt");
                 answers.push_back({question::quit, ""});
                 return answers;
               }(),
               "", false, true},
        Ending{"QuitAtTheFirstQuestion", {{question::blankLines, "-1"}}, "", false, false},
        Ending{
            "BreakAtTheMarginQuestion",
            cleaningRunUntil("memo.txt", {question::margin, "7" + std::string(keys::ctrlC), false}),
            "What should the left margin be set to (default=1,max.=20) ? 7*Break*", true, false,
            128 + SIGINT},
        Ending{"ErrorReportInTheDialog",
               {{question::blankLines, "32768"}},
               "Overflow in line 60 of module KORVA3H  at address 0F3A:003C",
               true,
               false,
               6},
        Ending{"ErrorReportInProcessing", cleaningRunUntil("absent.txt", {question::confirm, "y"}),
               "File not found in line 350 of module KORVA3H  at address 0F3A:015E", true, false,
               53}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(EveryEnd, ExitsWithItsStatusAndTheTerminalModeAsFound) {
  const Ending& ending = GetParam();
  useSource("memo.txt", std::string(memo));
  PtySession s(throughShell(dir));
  answerInTurn(s, ending.answers);
  if (ending.keyPrompt) {
    s.waitForText(keyPrompt);
    EXPECT_NE(rowWith(s, ending.shown), 0) << s.screenText();
    EXPECT_EQ(run::dismissKeyPrompt(s), ending.status);
  } else {
    EXPECT_EQ(s.waitForExit(), ending.status);
  }
  EXPECT_TRUE(processGroupGone(programPid(dir)));
  EXPECT_EQ(s.terminalMode(), s.initialMode());
  EXPECT_TRUE(s.cursor().visible);
  EXPECT_EQ(fs::exists(dir.path() / "memo.kvp"), ending.written);
  if (ending.written) {
    EXPECT_EQ(dir.read("memo.kvp"), "Dear all,\r\n\r\nthe memo.\r\n");
  }
}

// ---- A termination signal while the key prompt waits ----

struct PromptSignal {
  const char* name;
  std::vector<Answer> answers;  ///< lead to the key prompt
  int signalNumber;
};
void PrintTo(const PromptSignal& p, std::ostream* out) {
  *out << p.name;
}

class SignalAtTheKeyPrompt : public Faults, public ::testing::WithParamInterface<PromptSignal> {};

// The end request raised in the key wait escapes the handler of the error or the break that
// runs the key prompt: the program ends through std::terminate with SIGABRT.
INSTANTIATE_TEST_SUITE_P(Faults, SignalAtTheKeyPrompt,
                         ::testing::Values(PromptSignal{"SIGTERMAfterAnErrorReport",
                                                        {{question::blankLines, "32768"}},
                                                        SIGTERM},
                                           PromptSignal{"SIGHUPAfterABreak",
                                                        {{question::blankLines,
                                                          std::string(keys::ctrlC), false}},
                                                        SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(SignalAtTheKeyPrompt, EndsTheProgramAsTheSignalDoesAndRestoresTheTerminal) {
  PtySession s(throughShell(dir));
  answerInTurn(s, GetParam().answers);
  s.waitForText(keyPrompt);
  std::this_thread::sleep_for(afterThePause);  // the key wait has begun
  const pid_t pid = programPid(dir);
  ::kill(pid, GetParam().signalNumber);
  EXPECT_EQ(s.waitForExit(), 128 + GetParam().signalNumber);
  EXPECT_TRUE(processGroupGone(pid));
  EXPECT_EQ(s.terminalMode(), s.initialMode());
  EXPECT_TRUE(s.cursor().visible);
}

// ---- Every signal whose default action ends the process ----

/// Whether the program, after it last set its scroll region, gave the whole window back.
bool scrollRegionGivenBack(const PtySession& s) {
  const std::string out = s.output();
  const std::size_t set = out.rfind("\x1b[1;24r");
  return set == std::string::npos || out.find("\x1b[r", set) != std::string::npos;
}

struct EndingSignal {
  const char* name;
  int number;
};
void PrintTo(const EndingSignal& e, std::ostream* out) {
  *out << e.name;
}

class EndingSignalAtAQuestion : public Faults, public ::testing::WithParamInterface<EndingSignal> {};

// Those that end the run at its next key read, then those that come from a fault.
INSTANTIATE_TEST_SUITE_P(
    Faults, EndingSignalAtAQuestion,
    ::testing::Values(EndingSignal{"SIGQUIT", SIGQUIT}, EndingSignal{"SIGUSR1", SIGUSR1},
                      EndingSignal{"SIGUSR2", SIGUSR2}, EndingSignal{"SIGALRM", SIGALRM},
                      EndingSignal{"SIGVTALRM", SIGVTALRM}, EndingSignal{"SIGXCPU", SIGXCPU},
                      EndingSignal{"SIGPROF", SIGPROF}, EndingSignal{"SIGPIPE", SIGPIPE},
                      EndingSignal{"SIGPOLL", SIGPOLL}, EndingSignal{"SIGRTMIN", SIGRTMIN},
                      EndingSignal{"SIGRTMAX", SIGRTMAX}, EndingSignal{"SIGSEGV", SIGSEGV},
                      EndingSignal{"SIGBUS", SIGBUS}, EndingSignal{"SIGFPE", SIGFPE},
                      EndingSignal{"SIGILL", SIGILL}, EndingSignal{"SIGTRAP", SIGTRAP},
                      EndingSignal{"SIGSYS", SIGSYS}, EndingSignal{"SIGABRT", SIGABRT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(EndingSignalAtAQuestion, EndsByThatSignalWithTheTerminalAsFound) {
  PtySession s(throughShell(dir, "ulimit -c 0; "));
  s.waitForText(question::blankLines);
  s.type("12");
  s.waitForText("? 12");
  ::kill(programPid(dir), GetParam().number);
  EXPECT_EQ(s.waitForExit(), 128 + GetParam().number);
  EXPECT_EQ(s.terminalMode(), s.initialMode());
  EXPECT_TRUE(s.cursor().visible);
  EXPECT_TRUE(scrollRegionGivenBack(s));
}

TEST_F(Faults, AFaultOnAHelperThreadGivesTheTerminalBack) {
  // The terminal taken as the program takes it, then a real fault on a thread started as
  // the program starts its reader and layout threads.
  PtyOptions options = throughShell(dir, "ulimit -c 0; ");
  options.arguments.back().replace(options.arguments.back().rfind(vuzovirazBinary()),
                                   vuzovirazBinary().size(), probeProgram("thread_fault_probe"));
  PtySession s(options);
  EXPECT_EQ(s.waitForExit(), 128 + SIGSEGV) << s.screenText();
  EXPECT_TRUE(s.screenContains("ready"));
  EXPECT_EQ(s.terminalMode(), s.initialMode());
  EXPECT_TRUE(s.cursor().visible);
  EXPECT_TRUE(scrollRegionGivenBack(s));
}

TEST_F(Faults, ASignalWhileTheComspecProgramListsGivesTheWholeWindowBack) {
  const fs::path shell = dir.write("shell.sh", "#!/bin/sh\necho listing; sleep 1\n");
  fs::permissions(shell, fs::perms::owner_all);
  for (const int signalNumber : {SIGTERM, SIGSEGV}) {
    SCOPED_TRACE(signalNumber);
    PtySession s(throughShell(dir, "COMSPEC=" + shell.string() + "; export COMSPEC; ulimit -c 0; "));
    answerInTurn(s, {{question::blankLines, "2"},
                     {question::doubleSpacing, "n"},
                     {question::printing, "n"},
                     {question::source, "*.txt"}});
    s.waitForText("listing");
    ::kill(programPid(dir), signalNumber);
    EXPECT_EQ(s.waitForExit(), 128 + signalNumber);
    EXPECT_EQ(s.terminalMode(), s.initialMode());
    EXPECT_TRUE(s.cursor().visible);
    EXPECT_TRUE(scrollRegionGivenBack(s));
  }
}

// ---- The terminal closed under the program ----

/// vuzoviraz on a pseudo-terminal whose master side only this test holds, so that closing it
/// hangs the terminal up under the program. A thread drains the output so that the program
/// never waits to write; the output is kept raw, escape sequences and all.
class HangUpTerminal {
 public:
  explicit HangUpTerminal(const fs::path& directory) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      throw std::runtime_error("posix_openpt");
    }
    const std::string slave = ::ptsname(master_);
    const winsize size{25, 80, 0, 0};
    ::ioctl(master_, TIOCSWINSZ, &size);
    std::vector<std::string> env{"TERM=xterm-256color", "LANG=C.UTF-8"};
    if (const char* path = std::getenv("PATH")) env.push_back("PATH="s + path);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = vuzovirazBinary();
    char* argv[] = {program.data(), nullptr};
    pid_ = ::fork();
    if (pid_ == 0) becomeProgram(slave.c_str(), directory.c_str(), argv, envp.data());
    reader_ = std::thread([this] { drain(); });
  }
  ~HangUpTerminal() {
    hangUp();
    if (pid_ > 0 && !exitStatus_) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  HangUpTerminal(const HangUpTerminal&) = delete;
  HangUpTerminal& operator=(const HangUpTerminal&) = delete;

  pid_t pid() const { return pid_; }
  /// Waits until the raw output holds `text`; false after `timeout`.
  bool waitForOutput(std::string_view text, milliseconds timeout = defaultTimeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout,
                             [&] { return output_.find(text) != std::string::npos; });
  }
  void type(std::string_view keys) {
    if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      throw std::runtime_error("typing into the pseudo-terminal");
    }
  }
  /// Closes the master side: the terminal is gone for the program.
  void hangUp() {
    stopping_ = true;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  /// The program's exit status (128 + signal when a signal ended it), or nullopt when it
  /// still runs after `timeout`.
  std::optional<int> waitForExit(milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!exitStatus_ && Clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else {
        std::this_thread::sleep_for(milliseconds{10});
      }
    }
    return exitStatus_;
  }

 private:
  /// Between fork and exec: only async-signal-safe calls.
  [[noreturn]] static void becomeProgram(const char* slave, const char* directory, char** argv,
                                         char** envp) {
    ::setsid();
    const int fd = ::open(slave, O_RDWR);  // the first terminal a session leader opens is its own
    for (int n = 0; n <= 2; ++n) ::dup2(fd, n);
    execAsChild(directory, argv, envp);
    ::_exit(127);
  }
  void drain() {
    std::array<char, 4096> buffer{};
    while (!stopping_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::read(master_, buffer.data(), buffer.size());
      if (n <= 0) {
        std::this_thread::sleep_for(milliseconds{20});
        continue;
      }
      std::lock_guard lock(mutex_);
      output_.append(buffer.data(), static_cast<std::size_t>(n));
      changed_.notify_all();
    }
  }

  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<int> exitStatus_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string output_;
  std::thread reader_;
};

struct HangUpMoment {
  const char* name;
  /// Brings the run to the moment of the hang-up.
  std::function<void(HangUpTerminal&)> reach;
};
void PrintTo(const HangUpMoment& m, std::ostream* out) {
  *out << m.name;
}

class HangUp : public Faults, public ::testing::WithParamInterface<HangUpMoment> {};

INSTANTIATE_TEST_SUITE_P(
    Faults, HangUp,
    ::testing::Values(
        HangUpMoment{"AtTheFirstQuestion",
                     [](HangUpTerminal& t) { ASSERT_TRUE(t.waitForOutput("-#=quit)")); }},
        HangUpMoment{"WhileProcessing",
                     [](HangUpTerminal& t) {
                       ASSERT_TRUE(t.waitForOutput("-#=quit)"));
                       t.type("2\rn\rn\rlarge.txt\r\ry\r");  // typed ahead, in raw mode
                       ASSERT_TRUE(t.waitForOutput("max.=20)"));
                       t.type("1\r");
                       ASSERT_TRUE(t.waitForOutput("deleted", longWait));
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(HangUp, TheProgramEndsAndLeavesNoProcessBehind) {
  constexpr int groups = 100000;
  useSource("large.txt", largeSource(groups));
  HangUpTerminal t(dir.path());
  GetParam().reach(t);
  if (HasFatalFailure()) return;
  t.hangUp();
  const std::optional<int> status = t.waitForExit(milliseconds{2000});
  ASSERT_TRUE(status.has_value()) << "still running two seconds after the hang-up";
  EXPECT_EQ(*status, 128 + SIGHUP);
  EXPECT_TRUE(processGroupGone(t.pid()));
  EXPECT_TRUE(isWholeLinePrefix(dir.read("large.kvp"), cleanedLines(1 + groups * groupLines)));
}

}  // namespace
}  // namespace e2e
