#pragma once
// Runs of vuzoviraz without a person at the keyboard: each line of standard input answers one
// question, and with no terminal at all the screen comes out on standard output as a plain
// transcript, the error report after it. The memo of a typical run, its answers and its
// transcript, shared by the tests of transcripts, screenfuls, piped answers and forced ends.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/run_steps.h"

extern char** environ;

namespace e2e::plain {

/// What a program run without a terminal left behind.
struct PlainRun {
  int status = -1;  ///< exit status, 128 + signal when a signal ended it
  std::string output;
  std::string errors;
};

/// The test's environment with the locale and terminal type of these runs.
inline std::vector<std::string> plainEnvironment() {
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
[[noreturn]] inline void becomePlainProgram(const std::array<int, 3>& streams,
                                            const char* directory, char** argv, char** envp) {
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
inline bool collect(std::array<int, 2> fds, pid_t pid, PlainRun& run, const PlainOptions& options) {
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
inline PlainRun runWithoutTerminal(const std::filesystem::path& directory, std::string_view input,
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

inline std::string joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// ---- The memo of a typical run and its transcript ----

inline const std::string longLine =
    "The printer on the second floor is out of order until Friday, so use the one in";
inline const std::string memo = "    MEMO\r\n\r\n    " + longLine +
                                "\r\n    the hall.\r\n\r\n\r\n\r\n" +
                                "      Thanks,\r\n    the office\r\n";
/// The memo cleaned with the defaults and margin 1: indentation 4 removed, the third blank
/// line of the run deleted, the long line broken after the space at position 73.
inline const std::string cleanedMemo = "MEMO\r\n\r\n" + longLine.substr(0, 73) + "\r\n " +
                                       longLine.substr(72) + "\r\nthe hall.\r\n\r\n\r\n" +
                                       "  Thanks,\r\nthe office\r\n";

/// The rows of the first question and the print question as they wait, with their "?".
inline const std::string firstQuestion = run::answeredRow(run::blankQuestion, "");
inline const std::string printQuestion = run::answeredRow(run::printQuestion, "");

/// What standard error is told when the input ends while the question ending in `prompt`
/// waits: the prompt without its trailing blank.
inline std::string inputEndedAt(std::string_view prompt) {
  const std::string_view shown = prompt.substr(0, prompt.find_last_not_of(' ') + 1);
  return "vuzoviraz: standard input ended while the question \"" + std::string(shown) + "\" waited";
}

/// The answers of the typical run, one line each, with `lineEnd` after every line.
inline std::string typicalAnswers(std::string_view lineEnd = "\n") {
  std::string script;
  for (const char* answer : {"2", "n", "n", "memo.txt", "", "y", "1", ""}) {
    script += answer + std::string(lineEnd);
  }
  return script;
}

/// The transcript rows from the title screen to the summary of a run on `source`.
inline std::vector<std::string> dialogRows(std::string_view source, std::string_view output) {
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
          run::answeredRow(run::doubleQuestion, "n"),
          "",
          std::string(printQuestion) + " n",
          "",
          std::string(run::sourceQuestionTop),
          run::answeredRow(run::sourceQuestion, source),
          "",
          std::string(run::destinationQuestionTop),
          run::answeredRow(run::destinationQuestion, ""),
          "",
          "",
          "Processing: \"" + std::string(output) + ".TXT\" -- to --> \"" + std::string(output) +
              ".KVP\"",
          "",
          run::answeredRow(run::confirmQuestion, "y"),
          "",
          std::string(run::escHint),
          "Files OPEN"};
}

/// The rows of the processing of the memo, from the survey to the last question.
inline const std::vector<std::string> memoProcessingRows = {
    "",
    "Determining left margin:",
    "Line 1 finds left margin to be 5  .....",
    "",
    "The current left margin is 5",
    run::answeredRow(run::marginQuestion, "1"),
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
    run::answeredRow(run::quitQuestion, "")};

inline std::vector<std::string> typicalTranscript() {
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

/// `line` as the screen echoes it: rows of 80, each without its trailing blanks.
inline std::vector<std::string> echoRows(std::string_view line) {
  std::vector<std::string> rows;
  for (std::size_t at = 0; at < line.size(); at += 80) {
    std::string row(line.substr(at, 80));
    row.erase(row.find_last_not_of(' ') + 1);
    rows.push_back(row);
  }
  return rows;
}

}  // namespace e2e::plain
