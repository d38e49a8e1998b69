// vuzoviraz ended by a signal on a real terminal: every signal whose default action ends a
// process, at a question, at the key prompt, while the COMSPEC program lists and as a fault on
// a helper thread. The program ends as the signal does and gives the terminal back: its mode,
// the cursor and the whole window.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/fault_steps.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace faults;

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

class EndingSignalAtAQuestion : public Faults,
                                public ::testing::WithParamInterface<EndingSignal> {};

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
    PtySession s(
        throughShell(dir, "COMSPEC=" + shell.string() + "; export COMSPEC; ulimit -c 0; "));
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

}  // namespace
}  // namespace e2e
