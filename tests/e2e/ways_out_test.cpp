// Every way a run of vuzoviraz ends on a real terminal: the normal end, quitting at the first
// question, a break, and an error report in the dialog or in processing. Each exits with its
// status, leaves no process behind and gives the terminal back as the program found it.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/fault_steps.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace faults;

// ---- Every way out leaves the terminal as the program found it ----

/// A small indented memo.
constexpr std::string_view memo = "    Dear all,\r\n\r\n    the memo.\r\n";

struct Ending {
  const char* name;
  std::vector<Answer> answers;
  /// What the screen shows at the end, before the last key.
  std::string shown;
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
            run::answeredRow(run::marginQuestion, "7*Break*"), true, false, 128 + SIGINT},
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

}  // namespace
}  // namespace e2e
