// vuzoviraz stopped while it cleans, on a real terminal: Esc and the termination signals
// during the pass (answers typed or from a file), and Esc during the survey. The source is
// never changed, the destination holds exactly the lines handled before the stop, no process
// is left behind and the terminal mode is as the program found it.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/fault_steps.h"
#include "tests/e2e/fifo_feed.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace faults;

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

}  // namespace
}  // namespace e2e
