// vuzoviraz with its command line: answers given as options, --yes, the exit statuses, usage
// errors, runs whose screen goes to a file inside a terminal, and the printer spooler.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/run_steps.h"

namespace e2e {
namespace {

using namespace run;
using namespace std::string_literals;

/// The screens of a run while it waits for the confirmation and for the quit question.
struct RunScreens {
  std::string atConfirmation;
  std::string atQuit;
};

/// Answers `typed` (question, answer) in turn, recording the two screens; confirms with "y"
/// and quits with Enter when `typed` does not.
RunScreens answerAndQuit(PtySession& s,
                         const std::vector<std::pair<std::string_view, std::string>>& typed) {
  RunScreens screens;
  for (const auto& [question, text] : typed) {
    if (question == confirmQuestion) {
      waitForQuestion(s, confirmQuestion);
      screens.atConfirmation = s.screenText();
    }
    answer(s, question, text);
  }
  waitForQuestion(s, quitQuestion);
  screens.atQuit = s.screenText();
  answer(s, quitQuestion, "");
  return screens;
}

TEST(CommandLine, GivenAnswersShowAndWorkAsTheSameAnswersTyped) {
  // Values as typed: a word in capitals, a number with a leading zero.
  MemoDir typedDir;
  PtySession typed(vuzovirazIn(typedDir));
  const RunScreens typedScreens = answerAndQuit(typed, {{blankQuestion, "03"},
                                                        {doubleQuestion, "YES"},
                                                        {printQuestion, "n"},
                                                        {sourceQuestion, "memo.txt"},
                                                        {destinationQuestion, ""},
                                                        {confirmQuestion, "y"},
                                                        {marginQuestion, "2"}});
  EXPECT_EQ(typed.waitForExit(), 0);

  MemoDir givenDir;
  PtySession given(withArguments(
      givenDir, {"-b", "03", "--double-spacing=YES", "-p", "n", "-m", "2", "memo.txt"}));
  const RunScreens givenScreens =
      answerAndQuit(given, {{destinationQuestion, ""}, {confirmQuestion, "y"}});
  EXPECT_EQ(given.waitForExit(), 0);

  EXPECT_EQ(givenScreens.atConfirmation, typedScreens.atConfirmation);
  EXPECT_EQ(givenScreens.atQuit, typedScreens.atQuit);
  const std::string written = typedDir.read("memo.kvp");
  EXPECT_FALSE(written.empty());
  EXPECT_TRUE(givenDir.read("memo.kvp") == written);
}

TEST(CommandLine, YesRunsTheSampleToItsEndWithoutAKeyAndGivesTheDefaults) {
  MemoDir defaultsDir;
  PtySession typed(vuzovirazIn(defaultsDir));
  answerAndQuit(typed, {{blankQuestion, ""},
                        {doubleQuestion, ""},
                        {printQuestion, ""},
                        {sourceQuestion, "memo.txt"},
                        {destinationQuestion, ""},
                        {confirmQuestion, "y"},
                        {marginQuestion, ""}});
  EXPECT_EQ(typed.waitForExit(), 0);

  MemoDir dir;
  PtySession s(withArguments(dir, {"--yes", "memo.txt"}));
  EXPECT_EQ(s.waitForExit(), 0);  // no key typed
  EXPECT_EQ(s.terminalMode(), s.initialMode());
  EXPECT_FALSE(dir.read("memo.kvp").empty());
  EXPECT_TRUE(dir.read("memo.kvp") == defaultsDir.read("memo.kvp"));
}

TEST(CommandLine, TheExitStatusTellsHowTheRunsEnded) {
  const struct {
    const char* name;
    std::string command;
    int status;
    std::function<void(PtySession&)> act;  // keys typed meanwhile; none when empty
    bool written;                          // whether memo.kvp was written
  } cases[] = {
      {"normal end", "exec VZ --yes memo.txt", 0, {}, true},
      {"quit at the first question", "echo -1 | exec VZ", 0, {}, false},
      {"break typed at a question: ended by SIGINT", "exec VZ", 128 + SIGINT,
       [](PtySession& s) {
         waitForQuestion(s, blankQuestion);
         s.type(keys::ctrlC);
         dismissKeyPrompt(s);
       },
       false},
      {"answers ran out", "printf '2\\nn\\n' | exec VZ", 1, {}, false},
      {"error report in the dialog", "exec VZ --yes -b 32767 -d y", 6, {}, false},
      {"error report in processing", "exec VZ --yes absent.txt", 53, {}, false},
      {"error report after the key prompt", "exec VZ -b 32767 -d y", 6,
       [](PtySession& s) { dismissKeyPrompt(s); }, false},
      {"usage error", "exec VZ --blank-lines", 2, {}, false},
      {"a given answer refused", "exec VZ --yes --to=out memo.txt", 2, {}, false},
      {"the first failed run of several, the rest still run",
       "exec VZ --yes absent.txt memo.txt",
       53,
       {},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runCase([&] {
      MemoDir dir;
      PtySession s(shellIn(dir, c.command));
      if (c.act) c.act(s);
      EXPECT_EQ(s.waitForExit(), c.status) << s.screenText();
      EXPECT_EQ(s.terminalMode(), s.initialMode());
      EXPECT_EQ(!dir.read("memo.kvp").empty(), c.written);
    });
  }
}

TEST(CommandLine, UsageErrorsAndTheHelpLeaveTheTerminalAlone) {
  const struct {
    std::string command;
    int status;
    std::string output;  // what reaches the terminal
    std::string errors;  // standard error, kept in a file
  } cases[] = {
      {"exec VZ --bogus memo.txt 2>err", 2, "",
       "vuzoviraz: unknown option '--bogus'\nTry 'vuzoviraz --help'\n"},
      {"exec VZ memo.txt -m 2>err", 2, "",
       "vuzoviraz: option '-m' needs a value\nTry 'vuzoviraz --help'\n"},
      {"exec VZ -y --yes 2>err", 2, "",
       "vuzoviraz: option '--yes' given twice\nTry 'vuzoviraz --help'\n"},
      {"exec VZ --version 2>err", 0, "vuzoviraz ", ""},
      {"exec VZ --help memo.txt 2>err", 0, "Usage: vuzoviraz [OPTION]... [SOURCE]...", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    runCase([&] {
      MemoDir dir;
      PtySession s(shellIn(dir, c.command));
      EXPECT_EQ(s.waitForExit(), c.status);
      EXPECT_EQ(s.terminalMode(), s.initialMode());
      EXPECT_TRUE(s.output().starts_with(c.output)) << s.output();
      if (c.output.empty()) {
        EXPECT_EQ(s.output(), "");
      }
      EXPECT_EQ(s.output().find('\x1b'), std::string::npos) << "the terminal was drawn on";
      EXPECT_EQ(dir.read("err"), c.errors);
      EXPECT_EQ(dir.read("memo.kvp"), "");
    });
  }
}

TEST(CommandLine, WithNobodyToAnswerTheScreenLogGoesToTheFileAndNothingToTheTerminal) {
  for (const char* command : {"printf '2\\nn\\nn\\nmemo.txt\\n\\ny\\n1\\n\\n' | exec VZ > log.txt",
                              "exec VZ --yes memo.txt > log.txt"}) {
    SCOPED_TRACE(command);
    runCase([&] {
      MemoDir dir;
      PtySession s(shellIn(dir, command));
      EXPECT_EQ(s.waitForExit(), 0);
      EXPECT_EQ(s.bytesWritten(), 0u) << s.output();
      EXPECT_EQ(s.terminalMode(), s.initialMode());
      const std::string log = dir.read("log.txt");
      EXPECT_NE(log.find("\n" + answeredRow(sourceQuestion, "memo.txt") + "\n"), std::string::npos)
          << log;
      EXPECT_NE(log.find("\nFiles closed\n"), std::string::npos) << log;
      EXPECT_TRUE(log.ends_with(std::string(quitQuestion) + "?\n")) << log;
      EXPECT_EQ(log.find('\x1b'), std::string::npos) << log;
      EXPECT_FALSE(dir.read("memo.kvp").empty());
    });
  }
}

TEST(CommandLine, TheSpoolerRunsThroughTheShellAndItsFailureIsDeviceUnavailable) {
  const struct {
    const char* spooler;
    int status;
    std::string logEnd;  // how the screen log ends
  } cases[] = {
      {"cat > printout.txt", 0, "Files closed\n\n\n" + answeredRow(quitQuestion, "") + "\n"},
      {"cat > printout.txt; exit 3", 68,
       "\n" + std::string(banner) +
           "\nFiles closed\n"
           "\r\nDevice unavailable in line 640 of module KORVA3H  at address 0F3A:0280\r\n"},
      {"cat > printout.txt; kill -KILL $$", 68,
       "\r\nDevice unavailable in line 640 of module KORVA3H  at address 0F3A:0280\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spooler);
    runCase([&] {
      MemoDir dir;
      PtyOptions options = shellIn(dir, "exec VZ --yes --print=y memo.txt > log.txt");
      options.environment["LPT1"] = "|"s + c.spooler;
      PtySession s(options);
      EXPECT_EQ(s.waitForExit(), c.status);
      const std::string log = dir.read("log.txt");
      EXPECT_TRUE(log.ends_with(c.logEnd)) << log;
      // The spooler had the whole printout, whatever became of it afterwards.
      const std::string printed = dir.read("printout.txt");
      EXPECT_TRUE(printed.starts_with("Filespec:  MEMO.TXT\r\n \r\nMEMO\r\n")) << printed;
      EXPECT_TRUE(printed.ends_with("\r\n")) << printed;
    });
  }
}

TEST(CommandLine, YesListsAMaskWithoutWaitingAtTheListingsPauses) {
  TempDir dir;
  for (int n = 100; n < 300; ++n) dir.write("f" + std::to_string(n) + ".txt", "");
  dir.write("memo.txt", "hello\r\n");
  // The listing pauses after each screenful; standard input is the terminal, where nobody
  // is to be asked for a key.
  PtySession s(shellIn(dir, "exec VZ --yes --to='*.txt' memo.txt > log.txt"));
  EXPECT_EQ(s.waitForExit(), 0);  // listed, then the destination asked again takes its default
  const std::string log = dir.read("log.txt");
  EXPECT_NE(log.find("F299.TXT"), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with(answeredRow(quitQuestion, "") + "\n")) << log;
  EXPECT_EQ(dir.read("memo.kvp"), "hello\r\n");
}

TEST(CommandLine, CtrlCBreaksOffARunWithEveryAnswerGivenAtItsNextQuestion) {
  // The printout goes to a spooler that takes nothing until the test lets it, so that the
  // run is still in its processing when Ctrl-C comes, whatever the machine's speed.
  TempDir dir;
  std::string source;
  for (int line = 1; line <= 10000; ++line) source += "line " + std::to_string(line) + "\r\n";
  dir.write("big.txt", source);
  dir.write("memo.txt", "a later source\r\n");
  PtyOptions options =
      shellIn(dir, "echo $$ > pid; exec VZ --yes --print=y big.txt memo.txt > log.txt");
  options.environment["LPT1"] = heldSpooler(dir);
  PtySession s(options);
  // Nothing reaches the terminal to wait for: the spooler waits at its gate once the
  // printing began. Ctrl-C at the terminal sends SIGINT to the program's process group (the
  // spooler has one of its own); sent so, it has come before the spooler is let go.
  const int gate = writeEndOnceRead(dir.path() / "gate");
  ASSERT_GE(gate, 0) << "the printing did not begin";
  ::kill(-static_cast<pid_t>(std::stol(dir.read("pid"))), SIGINT);
  ::close(gate);
  EXPECT_EQ(s.waitForExit(), 128 + SIGINT);  // a break, as Ctrl-C ends a command
  const std::string log = dir.read("log.txt");
  EXPECT_TRUE(log.ends_with("? *Break*\n"))
      << log.substr(log.size() - std::min<std::size_t>(log.size(), 300));
  EXPECT_EQ(log.find("Hit any key"), std::string::npos);
  EXPECT_EQ(dir.read("memo.kvp"), "") << "the source after the break was run";
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

/// The screen log of `command` (with VZ for the program) run in a fresh directory with the
/// memo and nobody at the terminal: its standard output, kept in a file.
std::string plainTranscript(const std::string& command) {
  MemoDir dir;
  PtySession s(shellIn(dir, command + " > plain.txt"));
  EXPECT_EQ(s.waitForExit(), 0);
  return dir.read("plain.txt");
}

TEST(CommandLine, TheLogHoldsThePlainTranscriptWhateverIsShownAndQuietWritesNone) {
  const std::string plain = plainTranscript("exec VZ --yes memo.txt");
  ASSERT_NE(plain.find("\nFiles closed\n"), std::string::npos) << plain;
  const struct {
    const char* command;
    bool drawn;          // whether the terminal shows the run
    const char* output;  // what standard output (out.txt) gets: the transcript, or nothing
  } cases[] = {
      {"exec VZ --yes --log=log.txt memo.txt", true, nullptr},
      {"exec VZ --yes -q --log=log.txt memo.txt", false, nullptr},
      {"exec VZ --yes --log=log.txt memo.txt > out.txt", false, "transcript"},
      {"exec VZ --yes --quiet memo.txt > out.txt", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    runCase([&] {
      MemoDir dir;
      PtySession s(shellIn(dir, c.command));
      EXPECT_EQ(s.waitForExit(), 0);
      EXPECT_EQ(s.terminalMode(), s.initialMode());
      EXPECT_EQ(s.bytesWritten() > 0, c.drawn) << s.output();
      if (std::string_view(c.command).find("--log") != std::string_view::npos) {
        EXPECT_TRUE(dir.read("log.txt") == plain) << dir.read("log.txt");
      }
      if (c.output != nullptr) {
        EXPECT_TRUE(dir.read("out.txt") == (*c.output != '\0' ? plain : "")) << dir.read("out.txt");
      }
      EXPECT_FALSE(dir.read("memo.kvp").empty());
    });
  }
}

TEST(CommandLine, AQuietRunTellsItsErrorByItsStatusAndALogThatCannotBeHadStopsAll) {
  const struct {
    const char* command;
    int status;
    const char* errors;  // standard error, kept in a file
  } cases[] = {
      {"exec VZ --yes -q absent.txt > out.txt 2>err", 53, nullptr},
      {"exec VZ --yes --log=missing/log.txt memo.txt > out.txt 2>err", 76,
       "vuzoviraz: missing/log.txt: Path not found (error 76): No such file or directory\n"},
      {"exec VZ --yes --log=./memo.txt memo.txt > out.txt 2>err", 55,
       "vuzoviraz: ./memo.txt: File already open (error 55): the log is a source\n"},
  };
  const std::string memo = MemoDir().read("memo.txt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    runCase([&] {
      MemoDir dir;
      PtySession s(shellIn(dir, c.command));
      EXPECT_EQ(s.waitForExit(), c.status);
      EXPECT_EQ(s.bytesWritten(), 0u) << s.output();
      EXPECT_EQ(dir.read("out.txt"), "");
      if (c.errors != nullptr) {
        EXPECT_EQ(dir.read("err"), c.errors);
      }
      EXPECT_EQ(dir.read("memo.kvp"), "");
      EXPECT_TRUE(dir.read("memo.txt") == memo) << "the source was changed";
    });
  }
  // A destination that is the log is refused before it is touched; the log keeps the run.
  MemoDir dir;
  PtySession s(shellIn(dir, "exec VZ --yes --log=memo.kvp memo.txt > out.txt"));
  EXPECT_EQ(s.waitForExit(), 58);
  const std::string log = dir.read("memo.kvp");
  EXPECT_NE(log.find("\nFile already exists in line "), std::string::npos) << log;
  EXPECT_TRUE(dir.read("out.txt") == log);
}

// ---- A transcript or a help that cannot be written ----

TEST(CommandLine, AFailedWriteOfTheTranscriptOrTheHelpEndsTheProgramAndSaysWhy) {
  const std::string full = "vuzoviraz: standard output: Disk full (error 61): No space left on device\n";
  const struct {
    const char* command;
    int status;
    std::string errors;
  } cases[] = {
      {"exec VZ --yes memo.txt > /dev/full 2>err", 61, full},
      {"exec VZ --help > /dev/full 2>err", 61, full},
      {"exec VZ --version > /dev/full 2>err", 61, full},
      {"exec VZ --yes -q memo.txt > /dev/full 2>err", 0, ""},  // nothing is written there
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    runCase([&] {
      MemoDir dir;
      PtySession s(shellIn(dir, c.command));
      EXPECT_EQ(s.waitForExit(), c.status);
      EXPECT_EQ(s.terminalMode(), s.initialMode());
      EXPECT_EQ(s.bytesWritten(), 0u) << s.output();
      EXPECT_EQ(dir.read("err"), c.errors);
    });
  }
}

TEST(CommandLine, AReaderOfTheTranscriptThatLeavesEndsTheRunAsSigpipeWithWholeLines) {
  // `| head -1`: the reader takes the first row and goes; the run ends by SIGPIPE, as the
  // rest of a pipeline expects, with the destination's lines whole and the run cut short.
  TempDir dir;
  std::string source;
  for (int line = 1; line <= 200000; ++line) source += "line " + std::to_string(line) + "\r\n";
  dir.write("big.txt", source);
  PtySession s(shellIn(dir, "{ VZ --yes big.txt 2>err; echo $? > status; } | head -1 > first"));
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(dir.read("status"), std::to_string(128 + SIGPIPE) + "\n");
  EXPECT_EQ(dir.read("err"), "");
  EXPECT_EQ(dir.read("first"), std::string(20, ' ') + "-----===== V U Z O V I R A Z =====-----\n");
  const std::string written = dir.read("big.kvp");
  EXPECT_LT(written.size(), source.size()) << "the run was not stopped";
  EXPECT_TRUE(source.starts_with(written));
  EXPECT_TRUE(written.empty() || written.ends_with("\r\n")) << "cut inside a line";
}

}  // namespace
}  // namespace e2e
