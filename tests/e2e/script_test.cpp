// vuzoviraz without a person at the keyboard: each line of standard input answers one
// question, and with no terminal at all the screen comes out on standard output as a plain
// transcript, the error report after it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"

extern char** environ;

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

/// What a program run without a terminal left behind.
struct PlainRun {
  int status = -1;  ///< exit status, 128 + signal when a signal ended it
  std::string output;
  std::string errors;
};

/// The test's environment with the locale and terminal type of these runs.
std::vector<std::string> plainEnvironment() {
  const std::map<std::string, std::string> variables{{"LANG", "C.UTF-8"},
                                                     {"TERM", "xterm-256color"}};
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    const std::string name(variable.substr(0, variable.find('=')));
    if (!variables.contains(name) && name != "LC_ALL" && name != "LC_CTYPE") {
      result.emplace_back(variable);
    }
  }
  for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
  return result;
}

/// Between fork and exec: a session of its own, so that no terminal can be had, and the
/// pipes as standard streams.
[[noreturn]] void becomePlainProgram(const std::array<int, 3>& streams, const char* directory,
                                     char** argv, char** envp) {
  ::setsid();
  for (int fd = 0; fd <= 2; ++fd) ::dup2(streams[fd], fd);
  execAsChild(directory, argv, envp);
  ::_exit(127);
}

/// What a test does to a run once its standard output holds `trigger`.
struct Intervention {
  std::string trigger;
  /// Given the program's process number; answers whether the test stops reading the output
  /// (and closes its end of the pipe).
  std::function<bool(pid_t)> act;
};

struct PlainOptions {
  /// The program and its arguments (no PATH search).
  std::vector<std::string> argv{vuzovirazBinary()};
  std::optional<Intervention> intervention;
  milliseconds timeout{20000};
};

/// Reads the program's output and errors from `fds` until both end or the time is up; false
/// when it ran out.
bool collect(std::array<int, 2> fds, pid_t pid, PlainRun& run, const PlainOptions& options) {
  const Clock::time_point deadline = Clock::now() + options.timeout;
  std::array<std::string*, 2> into{&run.output, &run.errors};
  bool acted = !options.intervention;
  while (fds[0] >= 0 || fds[1] >= 0) {
    std::array<pollfd, 2> p{pollfd{fds[0], POLLIN, 0}, pollfd{fds[1], POLLIN, 0}};
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    if (::poll(p.data(), p.size(), static_cast<int>(left.count())) < 0 && errno != EINTR) {
      return false;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i] < 0 || p[i].revents == 0) continue;
      std::array<char, 4096> buffer{};
      const ssize_t n = ::read(fds[i], buffer.data(), buffer.size());
      if (n > 0) {
        into[i]->append(buffer.data(), static_cast<std::size_t>(n));
      } else {
        ::close(std::exchange(fds[i], -1));
      }
    }
    if (!acted && run.output.find(options.intervention->trigger) != std::string::npos) {
      acted = true;
      if (options.intervention->act(pid) && fds[0] >= 0) ::close(std::exchange(fds[0], -1));
    }
  }
  return true;
}

/// Runs a program in `directory` with no terminal at all: a new session, `input` on a pipe
/// as standard input (closed after it), standard output and errors on pipes.
PlainRun runWithoutTerminal(const fs::path& directory, std::string_view input,
                            PlainOptions options = {}) {
  std::array<int, 2> in{}, out{}, err{};
  if (::pipe2(in.data(), O_CLOEXEC) != 0 || ::pipe2(out.data(), O_CLOEXEC) != 0 ||
      ::pipe2(err.data(), O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe2");
  }
  // The answers are few: the pipe holds them all before the program starts.
  if (::write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    throw std::runtime_error("writing the answers");
  }
  ::close(in[1]);
  std::vector<std::string> env = plainEnvironment();
  std::vector<char*> argvPointers, envPointers;
  for (std::string& a : options.argv) argvPointers.push_back(a.data());
  for (std::string& e : env) envPointers.push_back(e.data());
  argvPointers.push_back(nullptr);
  envPointers.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    becomePlainProgram({in[0], out[1], err[1]}, directory.c_str(), argvPointers.data(),
                       envPointers.data());
  }
  for (const int fd : {in[0], out[1], err[1]}) ::close(fd);
  PlainRun run;
  const bool ended = collect({out[0], err[0]}, pid, run, options);
  if (!ended) ::kill(-pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (!ended) ADD_FAILURE() << "the program ran longer than " << options.timeout.count() << " ms";
  return run;
}

std::string joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// ---- The memo of a typical run and its transcript ----

const std::string longLine =
    "The printer on the second floor is out of order until Friday, so use the one in";
const std::string memo = "    MEMO\r\n\r\n    " + longLine + "\r\n    the hall.\r\n\r\n\r\n\r\n" +
                         "      Thanks,\r\n    the office\r\n";
/// The memo cleaned with the defaults and margin 1: indentation 4 removed, the third blank
/// line of the run deleted, the long line broken after the space at position 73.
const std::string cleanedMemo = "MEMO\r\n\r\n" + longLine.substr(0, 73) + "\r\n " +
                                longLine.substr(72) + "\r\nthe hall.\r\n\r\n\r\n" +
                                "  Thanks,\r\nthe office\r\n";

constexpr std::string_view firstQuestion =
    "How many consecutive blank lines are to be allowed (2=default,-#=quit) ?";
constexpr std::string_view printQuestion =
    "Is the file to be printed (t/y/N=default - use `t' to test program ) ?";

/// The answers of the typical run, one line each, with `lineEnd` after every line.
std::string typicalAnswers(std::string_view lineEnd = "\n") {
  std::string script;
  for (const char* answer : {"2", "n", "n", "memo.txt", "", "y", "1", ""}) {
    script += answer + std::string(lineEnd);
  }
  return script;
}

/// The transcript rows from the title screen to the summary of a run on `source`.
std::vector<std::string> dialogRows(std::string_view source, std::string_view output) {
  return {std::string(20, ' ') + "-----===== V U Z O V I R A Z =====-----",
          "",
          std::string(50, ' ') + "March to April, 1991",
          std::string(50, ' ') + "Version 3H - 4/12/91",
          "",
          "",
          std::string(firstQuestion) + " 2",
          "",
          "Do not select removal of double line spacing unless you know",
          "all or part of the source file is double line spaced.",
          "",
          "Is double line spacing to be removed (y/N=default) ? n",
          "",
          std::string(printQuestion) + " n",
          "",
          "Source filespec [d:\\path\\]filename.ext (use masks * or ? for DIRectory),",
          "else quit ? " + std::string(source),
          "",
          "Destination path [d:\\path\\] (default=source path, use masks * or ?",
          "for DIRectory) ?",
          "",
          "",
          "Processing: \"" + std::string(output) + ".TXT\" -- to --> \"" + std::string(output) +
              ".KVP\"",
          "",
          "Continue (y/N=default) ? y",
          "",
          "Press [ ESC ] to abort processing",
          "Files OPEN"};
}

/// The rows of the processing of the memo, from the survey to the last question.
const std::vector<std::string> memoProcessingRows = {
    "",
    "Determining left margin:",
    "Line 1 finds left margin to be 5  .....",
    "",
    "The current left margin is 5",
    "What should the left margin be set to (default=1,max.=20) ? 1",
    "",
    "MEMO",
    "Line 2 - blank",
    "Line 3 - wrapped",
    longLine,
    "the hall.",
    "Line 5 - blank",
    "Line 6 - blank",
    "Line 7 - deleted",
    "  Thanks,",
    "the office",
    "Files closed",
    "",
    "",
    "Press [ ENTER ] to quit?"};

std::vector<std::string> typicalTranscript() {
  std::vector<std::string> rows = dialogRows("memo.txt", "MEMO");
  rows.insert(rows.end(), memoProcessingRows.begin(), memoProcessingRows.end());
  return rows;
}

/// A temporary directory holding the memo; every test checks at its end that the memo is
/// byte for byte as it was.
class Script : public ::testing::Test {
 protected:
  void SetUp() override { dir.write("memo.txt", memo); }
  void TearDown() override { EXPECT_TRUE(dir.read("memo.txt") == memo) << "the memo changed"; }
  /// Checks what every run without a terminal must give: its exit status, plain text only.
  static void expectPlain(const PlainRun& run, int status = 0, std::string_view errors = "") {
    EXPECT_EQ(run.status, status);
    EXPECT_EQ(run.output.find('\x1b'), std::string::npos) << "an escape sequence in:\n"
                                                          << run.output;
    EXPECT_EQ(run.errors, errors);
  }
  TempDir dir;
};

TEST_F(Script, TheTypicalPipelineCleansTheMemoAndLeavesAReadableLog) {
  const std::string command =
      "printf '" + typicalAnswers() + "' | exec " + vuzovirazBinary() + " > log.txt";
  PlainOptions throughShell;
  throughShell.argv = {"/bin/sh", "-c", command};
  const PlainRun run = runWithoutTerminal(dir.path(), "", throughShell);
  expectPlain(run);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(dir.read("log.txt"), joinedLines(typicalTranscript()));
  EXPECT_TRUE(dir.read("memo.kvp") == cleanedMemo) << dir.read("memo.kvp");
}

/// `rows` up to the first row that starts with `start`, which becomes `last`.
std::vector<std::string> endingAt(std::vector<std::string> rows, std::string_view start,
                                  std::string last) {
  const auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const std::string& r) { return r.starts_with(start); });
  rows.erase(row, rows.end());
  rows.push_back(std::move(last));
  return rows;
}

/// The typical transcript with the first answer refused once.
std::vector<std::string> refusedFirstTranscript() {
  std::vector<std::string> rows = typicalTranscript();
  const auto first = std::find(rows.begin(), rows.end(), std::string(firstQuestion) + " 2");
  rows.insert(first, {std::string(firstQuestion) + " a,b", "", "Redo from start"});
  return rows;
}

std::vector<std::string> missingSourceTranscript() {
  std::vector<std::string> rows = dialogRows("absent.txt", "ABSENT");
  rows.insert(rows.end(), {"***** ERROR detected ****", "Files closed"});
  return rows;
}

struct ScriptCase {
  const char* name;
  std::string input;
  std::vector<std::string> transcript;
  /// What follows the transcript on standard output.
  std::string report;
  /// The destination memo.kvp, when one is written.
  std::optional<std::string> destination;
  /// The exit status: 1 when the answers ran out, the error number after a report.
  int status = 0;
  /// What standard error is told.
  std::string errors = "";
};
void PrintTo(const ScriptCase& c, std::ostream* out) {
  *out << c.name;
}

class Scripted : public Script, public ::testing::WithParamInterface<ScriptCase> {};

INSTANTIATE_TEST_SUITE_P(
    Script, Scripted,
    ::testing::Values(
        ScriptCase{"CrLfLineEnds", typicalAnswers("\r\n"), typicalTranscript(), "", cleanedMemo},
        ScriptCase{"RefusedAnswerTakesTheNextLine", "a,b\n" + typicalAnswers(),
                   refusedFirstTranscript(), "", cleanedMemo},
        // An Esc line after the margin answer is not seen while the memo is cleaned: it is
        // the answer to the last question, where Esc erases the (empty) answer.
        ScriptCase{"EscLineIsAnAnswerNotAnAbort", "2\nn\nn\nmemo.txt\n\ny\n1\n\x1b\n",
                   typicalTranscript(), "", cleanedMemo},
        ScriptCase{
            "InputEndsInTheDialog", "2\nn\n",
            endingAt(typicalTranscript(), printQuestion, std::string(printQuestion) + " *Break*"),
            "", std::nullopt, 1,
            "vuzoviraz: standard input ended while the question \"Is the file to be printed "
            "(t/y/N=default - use `t' to test program )\" waited\n"},
        ScriptCase{"InputEndsAtTheMarginQuestion", "2\nn\nn\nmemo.txt\n\ny\n",
                   endingAt(typicalTranscript(), "What should",
                            "What should the left margin be set to (default=1,max.=20) ? *Break*"),
                   "", std::nullopt, 1,
                   "vuzoviraz: standard input ended while the question \"What should the left "
                   "margin be set to (default=1,max.=20)\" waited\n"},
        ScriptCase{"MissingSource", "2\nn\nn\nabsent.txt\n\ny\n", missingSourceTranscript(),
                   "\r\nFile not found in line 350 of module KORVA3H  at address 0F3A:015E\r\n",
                   std::nullopt, 53,
                   "vuzoviraz: absent.txt: File not found (error 53 in line 350): No such file "
                   "or directory\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(Scripted, TheTranscriptShowsTheRunAndTheFilesAreAsExpected) {
  const ScriptCase& c = GetParam();
  const PlainRun run = runWithoutTerminal(dir.path(), c.input);
  expectPlain(run, c.status, c.errors);
  EXPECT_EQ(run.output, joinedLines(c.transcript) + c.report);
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  if (c.destination) {
    EXPECT_EQ(files, (std::vector<std::string>{"memo.kvp", "memo.txt"}));
    EXPECT_TRUE(dir.read("memo.kvp") == *c.destination) << dir.read("memo.kvp");
  } else {
    EXPECT_EQ(files, std::vector<std::string>{"memo.txt"});
  }
}

TEST_F(Script, TheTranscriptShowsCodePage437GlyphsInUtf8) {
  dir.write("glyphs.txt",
            "caf\x82 \xb0\xb1\xb2 \x9c"
            "5\r\n");
  // Ctrl-A enters the answer as character 1 and shows as its glyph; test mode writes no file.
  const PlainRun run = runWithoutTerminal(dir.path(), "2\nn\x01\nt\nglyphs.txt\ny\n1\n\n");
  expectPlain(run);
  EXPECT_NE(run.output.find("\nIs double line spacing to be removed (y/N=default) ? n\u263a\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("\ncaf\u00e9 \u2591\u2592\u2593 \u00a35\n"), std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists(dir.path() / "glyphs.kvp"));
}

// The echo of a UTF-8 file comes out as the clusters came, a wide one that would start in
// column 80 on the next row, a bidirectional control as U+FFFD.
TEST_F(Script, TheTranscriptShowsUtf8ClustersAsTheyCame) {
  dir.write("utf8.txt", "Caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 a\xE2\x80\xAE" "b\r\n" +
                            std::string(79, 'x') + "\xE4\xB8\xAD" "end\r\n");
  const PlainRun run = runWithoutTerminal(dir.path(), "2\nn\nt\nutf8.txt\ny\n1\n\n");
  expectPlain(run);
  EXPECT_NE(run.output.find("\nCaf\u00e9 \u4e2d\u6587 \U0001F600 a\uFFFD" "b\n"), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("\n" + std::string(79, 'x') + "\n\u4e2d" "end\n"), std::string::npos)
      << run.output;
}

// ---- Every row the screen showed, in order ----

/// Words "w0001 w0002 ..." cut to `length` characters.
std::string numberedWords(std::size_t length) {
  std::string text;
  for (int n = 1; text.size() < length; ++n) {
    const std::string number = std::to_string(n);
    text += "w" + std::string(4 - std::min<std::size_t>(4, number.size()), '0') + number + " ";
  }
  text.resize(length);
  return text;
}

/// `line` as the screen echoes it: rows of 80, each without its trailing blanks.
std::vector<std::string> echoRows(std::string_view line) {
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < line.size(); at += 80) {
    std::string row(line.substr(at, 80));
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

struct ScreenfulCase {
  const char* name;
  std::string source;  ///< the bytes of screen.txt
  std::vector<std::string> processingRows;  ///< the rows from "Files OPEN" on
  std::string report;                       ///< what follows the transcript
  int status = 0;
  std::string errors = "";  ///< what standard error is told
};
void PrintTo(const ScreenfulCase& c, std::ostream* out) {
  *out << c.name;
}

std::vector<std::string> joinedRows(std::vector<std::vector<std::string>> pieces) {
  std::vector<std::string> all;
  for (const auto& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
  return all;
}

/// The processing rows up to the margin answer, for a source with no indentation.
const std::vector<std::string> marginRows = {
    "Files OPEN", "", "Determining left margin:", "Line 1 finds left margin to be 1", "",
    "The current left margin is 1",
    "What should the left margin be set to (default=1,max.=20) ? 1", ""};
const std::vector<std::string> normalEnd = {"Files closed", "", "", "Press [ ENTER ] to quit?"};
const std::string line1900 = numberedWords(1900);
const std::string line100 = numberedWords(100);
const std::string line32767 = numberedWords(32767);

class Screenful : public Script, public ::testing::WithParamInterface<ScreenfulCase> {};

INSTANTIATE_TEST_SUITE_P(
    Script, Screenful,
    ::testing::Values(
        // One echo scrolls 24 rows past the top.
        ScreenfulCase{"LineOf1900Characters", line1900 + "\r\n" + line100 + "\r\n",
                      joinedRows({marginRows, {"Line 1 - wrapped"}, echoRows(line1900), {"Line 2 - wrapped"},
                                  echoRows(line100), normalEnd}),
                      ""},
        // One echo scrolls 410 rows; its break then outgrows the longest text, error 5.
        ScreenfulCase{"LineOf32767Characters", line32767 + "\r\nlast\r\n",
                      joinedRows({marginRows, {"Line 1 - wrapped"}, echoRows(line32767),
                                  {"***** ERROR detected ****", "Files closed"}}),
                      "\r\nIllegal function call in line 603 of module KORVA3H  at address "
                      "0F3A:025B\r\n",
                      5, "vuzoviraz: screen.txt: Illegal function call (error 5 in line 603)\n"},
        // Byte 11 in the echo puts the cursor home: "cd" and every row after it write over
        // the rows from the top ("Files OPEN" among them), which show as the screen showed
        // them at the end; the rows below that were not written over follow in their places.
        ScreenfulCase{"LineHoldingCursorHome", "first\r\nab\x0b" "cd\r\nthird\r\n",
                      {"cdles OPEN", "third", "Files closedleft margin:",
                       "Line 1 finds left margin to be 1", "", "Press [ ENTER ] to quit? s 1",
                       "What should the left margin be set to (default=1,max.=20) ? 1", "",
                       "first", "ab"},
                      ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(Screenful, ThePipelinesTranscriptHoldsEveryRowTheScreenShowed) {
  const ScreenfulCase& c = GetParam();
  dir.write("screen.txt", c.source);
  const std::string answers = "2\nn\nn\nscreen.txt\n\ny\n1\n\n";
  std::vector<std::string> rows = dialogRows("screen.txt", "SCREEN");
  rows.pop_back();  // "Files OPEN" opens the processing rows
  rows.insert(rows.end(), c.processingRows.begin(), c.processingRows.end());
  const std::string transcript = joinedLines(rows) + c.report;

  const PlainRun run = runWithoutTerminal(dir.path(), answers);
  expectPlain(run, c.status, c.errors);
  EXPECT_EQ(run.output, transcript);

  // The same pipeline inside a terminal that is its controlling terminal: the transcript
  // goes to the file, and the terminal is left alone.
  PtyOptions inTerminal;
  inTerminal.program = "/bin/sh";
  inTerminal.arguments = {"-c",
                          "printf '" + answers + "' | exec " + vuzovirazBinary() + " > log.txt"};
  inTerminal.workingDirectory = dir.path();
  PtySession s(inTerminal);
  EXPECT_EQ(s.waitForExit(), c.status);
  EXPECT_EQ(dir.read("log.txt"), transcript);
  // Only standard error reaches the terminal.
  EXPECT_EQ(s.screenText(), c.errors + std::string(c.errors.empty() ? 24 : 23, '\n'));
}

// ---- Answers from a pipe, the screen on a real terminal ----

/// vuzoviraz in `dir` on the harness's terminal, its standard input a pipe fed `answers`.
PtyOptions answersFromPipe(const TempDir& dir, std::string_view answers) {
  PtyOptions options;
  options.program = "/bin/sh";
  options.arguments = {"-c", "printf '" + std::string(answers) + "' | exec " + vuzovirazBinary()};
  options.workingDirectory = dir.path();
  return options;
}

TEST_F(Script, AnswersFromAPipeRunToTheEndOnTheTerminal) {
  PtySession s(answersFromPipe(dir, typicalAnswers()));
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_TRUE(dir.read("memo.kvp") == cleanedMemo) << dir.read("memo.kvp");
  EXPECT_EQ(s.screenText(), std::string(24, '\n'));  // the normal end clears the screen
  EXPECT_EQ(s.terminalMode(), s.initialMode());
  EXPECT_TRUE(s.cursor().visible);
}

TEST_F(Script, AnswersFromAPipeShowTheRunOnTheTerminalUntilTheInputEnds) {
  // Without the answer to the last question the input ends there: a break, with no key
  // prompt, since standard input is not the terminal.
  std::string answers = typicalAnswers();
  answers.pop_back();
  PtySession s(answersFromPipe(dir, answers));
  EXPECT_EQ(s.waitForExit(), 1);  // the answers ran out
  std::vector<std::string> rows{"Files OPEN"};
  rows.insert(rows.end(), memoProcessingRows.begin(), memoProcessingRows.end());
  rows.back() += " *Break*";
  // Standard error, the terminal too, is told on the rows below.
  const std::vector<std::string> told = echoRows(
      "vuzoviraz: standard input ended while the question \"Press [ ENTER ] to quit\" waited");
  rows.insert(rows.end(), told.begin(), told.end());
  rows.resize(24);
  rows.push_back("Press [ ESC ] to abort processing");
  std::string screen = joinedLines(rows);
  screen.pop_back();
  EXPECT_EQ(s.screenText(), screen);
  EXPECT_TRUE(dir.read("memo.kvp") == cleanedMemo) << dir.read("memo.kvp");
  EXPECT_EQ(s.terminalMode(), s.initialMode());
}

// ---- A destination that is the source under another name ----

struct SameFile {
  const char* name;
  /// The source answer.
  const char* source;
  /// Makes memo.kvp in `dir`.
  std::function<void(const fs::path&)> makeDestination;
};
void PrintTo(const SameFile& f, std::ostream* out) {
  *out << f.name;
}

class SourceAsDestination : public Script, public ::testing::WithParamInterface<SameFile> {};

INSTANTIATE_TEST_SUITE_P(
    Script, SourceAsDestination,
    ::testing::Values(
        SameFile{"SourceWithTheOutputName", "memo.kvp",
                 [](const fs::path& d) { fs::copy_file(d / "memo.txt", d / "memo.kvp"); }},
        SameFile{"SymbolicLinkToTheSource", "memo.txt",
                 [](const fs::path& d) { fs::create_symlink("memo.txt", d / "memo.kvp"); }},
        SameFile{"HardLinkToTheSource", "memo.txt",
                 [](const fs::path& d) { fs::create_hard_link(d / "memo.txt", d / "memo.kvp"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(SourceAsDestination, IsRefusedAsAlreadyOpenAndTheSourceKeepsItsBytes) {
  GetParam().makeDestination(dir.path());
  const PlainRun run =
      runWithoutTerminal(dir.path(), "2\nn\nn\n"s + GetParam().source + "\n\ny\n1\n\n");
  expectPlain(run, 55, "vuzoviraz: memo.kvp: File already open (error 55 in line 470)\n");
  EXPECT_TRUE(run.output.ends_with(
      "\n***** ERROR detected ****\nFiles closed\n"
      "\r\nFile already open in line 470 of module KORVA3H  at address 0F3A:01D6\r\n"))
      << run.output;
  EXPECT_TRUE(dir.read("memo.kvp") == memo) << "the source was changed through its other name";
}

// ---- The end of a run without a terminal, forced from outside ----

/// The memo `copies` times over: every copy is cleaned as the memo alone.
std::string repeated(const std::string& text, int copies) {
  std::string result;
  for (int i = 0; i < copies; ++i) result += text;
  return result;
}

struct ForcedEnd {
  const char* name;
  /// Steps in once the cleaning pass reports lines.
  std::function<bool(pid_t)> act;
  /// Whether the run must stop before the end of the source.
  bool stops;
};
void PrintTo(const ForcedEnd& f, std::ostream* out) {
  *out << f.name;
}

class ForcedEnds : public Script, public ::testing::WithParamInterface<ForcedEnd> {};

// A transcript whose reader goes away ends the run as SIGPIPE would, the files closed first.
INSTANTIATE_TEST_SUITE_P(Script, ForcedEnds,
                         ::testing::Values(ForcedEnd{"SIGTERM",
                                                     [](pid_t pid) {
                                                       ::kill(pid, SIGTERM);
                                                       return false;
                                                     },
                                                     true},
                                           ForcedEnd{"TranscriptReaderGone",
                                                     [](pid_t) { return true; }, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ForcedEnds, TheDestinationHoldsWholeLinesOnly) {
  constexpr int copies = 10000;
  dir.write("large.txt", repeated(memo, copies));
  PlainOptions options;
  options.intervention = Intervention{"\nLine 1001 - blank", GetParam().act};
  const PlainRun run = runWithoutTerminal(dir.path(), "2\nn\nn\nlarge.txt\n\ny\n1\n\n", options);
  const std::string written = dir.read("large.kvp");
  const std::string full = repeated(cleanedMemo, copies);
  // Line 1001 is the second line of copy 112: the copies before it were handled in full.
  const std::size_t handled = 111 * cleanedMemo.size();
  if (GetParam().stops) {
    EXPECT_LT(written.size(), full.size()) << "the run was not stopped";
  }
  EXPECT_GE(written.size(), handled) << "lines handled are missing (status " << run.status << ")";
  EXPECT_TRUE(full.starts_with(written)) << "not a prefix of the full result";
  EXPECT_TRUE(written.ends_with("\r\n"))
      << "cut inside a line after " << written.size() << " bytes (status " << run.status << ")";
}

}  // namespace
}  // namespace e2e
