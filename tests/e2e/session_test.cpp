// A command line of several sources as one session in a real pseudo-terminal: the terminal
// taken over and given back once, the dialog asked for the first source only (typed or from
// a script), a failed source in the middle that does not stop the rest, a break that ends
// them all, and the alternate screen left on every kind of end.

#include <signal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/run_steps.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace run;
using namespace std::string_literals;

/// What every end sends to give the terminal back.
constexpr std::string_view restoreSequence =
    "\x1b[0m\x1b"
    "7\x1b[r\x1b"
    "8\x1b[?25h\x1b[0 q";
constexpr std::string_view cursorQuery = "\x1b[6n";       // DSR 6
constexpr std::string_view enterAlternate = "\x1b[?1049h";  // DECSET 1049
constexpr std::string_view leaveAlternate = "\x1b[?1049l";  // DECRST 1049

/// How often `part` stands in `text`.
std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}

/// Four blank lines between two lines of text: a blank-line allowance of 3 keeps three.
constexpr std::string_view sourceText = "first\r\n\r\n\r\n\r\n\r\nlast\r\n";
constexpr std::string_view threeKept = "first\r\n \r\n \r\n \r\nlast\r\n";

/// vuzoviraz through /bin/sh in `dir` with `arguments` and `redirection`, no core dumps.
PtyOptions shellRun(const TempDir& dir, const std::string& arguments,
                    const std::string& redirection = "") {
  PtyOptions options = vuzovirazIn(dir);
  options.program = "/bin/sh";
  options.arguments = {"-c", "ulimit -c 0; exec " + vuzovirazBinary() + " " + arguments +
                                 redirection};
  return options;
}

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) dir.write(name, sourceText);
  }
  /// Each destination made with the first source's allowance of 3.
  void expectEveryDestinationCleaned() {
    for (const char* name : {"a.kvp", "b.kvp", "c.kvp"}) {
      EXPECT_EQ(dir.read(name), threeKept) << name;
    }
  }
  /// The terminal taken over once (one cursor query) and given back once, as found.
  static void expectOneTakeOver(PtySession& s) {
    EXPECT_EQ(occurrences(s.output(), cursorQuery), 1u);
    EXPECT_EQ(occurrences(s.output(), restoreSequence), 1u);
    EXPECT_EQ(s.terminalMode(), s.initialMode());
  }
  TempDir dir;
};

// Typed: the five file-independent questions for the first source only; each later source
// shows them answered and asks its own confirmation, margin and closing prompt.
TEST_F(Session, ThreeTypedSourcesAskTheDialogOnceOnOneTakeOver) {
  PtySession s(shellRun(dir, "a.txt b.txt c.txt"));
  answer(s, blankQuestion, "3");
  answer(s, doubleQuestion, "n");
  answer(s, printQuestion, "");
  answer(s, destinationQuestion, "");
  for (const char* source : {"A.TXT", "B.TXT", "C.TXT"}) {
    SCOPED_TRACE(source);
    waitForQuestion(s, confirmQuestion);
    EXPECT_TRUE(s.screenContains(answeredRow(blankQuestion, "3")));
    EXPECT_TRUE(s.screenContains("Processing: \""s + source + "\""));
    answer(s, confirmQuestion, "y");
    answer(s, marginQuestion, "");
    answer(s, quitQuestion, "");
  }
  EXPECT_EQ(s.waitForExit(), 0);
  expectOneTakeOver(s);
  expectEveryDestinationCleaned();
}

// Scripted: the script answers the dialog once too, then each source's own questions.
TEST_F(Session, AScriptAnswersTheDialogOnceForThreeSources) {
  dir.write("answers", "3\nn\n\n\ny\n\n\ny\n\n\ny\n\n\n");
  PtySession s(shellRun(dir, "a.txt b.txt c.txt", " < answers"));
  EXPECT_EQ(s.waitForExit(), 0);
  expectOneTakeOver(s);
  expectEveryDestinationCleaned();
}

/// Presses a key at the key prompt until the program takes one: a key typed during the
/// prompt's pause is dropped, so another is typed each time nothing follows one.
void passKeyPrompt(PtySession& s) {
  s.waitForText(keyPrompt);
  for (int tries = 0; tries < 10; ++tries) {
    const std::size_t before = s.bytesWritten();
    s.type("x");
    try {
      s.waitFor("the key to be taken",
                [&] { return s.bytesWritten() > before || !s.running(); }, milliseconds(2000));
      return;
    } catch (const WaitTimeout&) {
    }
  }
}

// The second of three fails (a source that is a directory; a destination the first source
// wrote): the third is drawn and cleaned all the same, the status is the failure's, and its
// line on standard error comes once the terminal is given back, where it is seen.
TEST_F(Session, AFailureInTheSecondOfThreeLeavesTheThirdAndIsToldAfterTheGiveBack) {
  fs::create_directory(dir.path() / "sub");
  dir.write("sub/a.txt", sourceText);
  fs::remove(dir.path() / "b.txt");
  fs::create_directory(dir.path() / "b.txt");
  struct Failure {
    const char* name;
    const char* second;
    int status;
    const char* told;
  };
  const Failure failures[] = {
      {"error", "b.txt", 75, "vuzoviraz: b.txt: Path/File access error"},
      {"collision", "sub/a.txt", 58, "vuzoviraz: ./a.kvp: File already exists"},
  };
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.name);
    for (const char* name : {"a.kvp", "c.kvp"}) fs::remove(dir.path() / name);
    PtySession s(shellRun(dir, "-b 3 -d n -p n -o . -m 1 a.txt "s + failure.second + " c.txt"));
    answer(s, confirmQuestion, "y");
    answer(s, quitQuestion, "");
    answer(s, confirmQuestion, "y");
    passKeyPrompt(s);
    waitForQuestion(s, confirmQuestion);
    EXPECT_TRUE(s.screenContains("Processing: \"C.TXT\"")) << s.screenText();
    EXPECT_TRUE(s.screenContains("March to April, 1991")) << s.screenText();
    EXPECT_FALSE(s.screenContains(std::string(keyPrompt))) << "the report's screen is gone";
    answer(s, confirmQuestion, "y");
    answer(s, quitQuestion, "");
    EXPECT_EQ(s.waitForExit(), failure.status);
    const std::string out = s.output();
    EXPECT_EQ(occurrences(out, restoreSequence), 1u);
    EXPECT_GT(out.find(failure.told), out.find(restoreSequence)) << "told after the give-back";
    EXPECT_TRUE(s.screenContains(failure.told));
    EXPECT_EQ(dir.read("c.kvp"), threeKept);
    EXPECT_EQ(s.terminalMode(), s.initialMode());
  }
}

// A break at the second source's confirmation ends the command line: the third is not run.
TEST_F(Session, ABreakInTheSecondEndsTheWholeCommandLine) {
  PtySession s(shellRun(dir, "-b 3 -m 1 a.txt b.txt c.txt"));
  answer(s, doubleQuestion, "n");
  answer(s, printQuestion, "");
  answer(s, destinationQuestion, "");
  answer(s, confirmQuestion, "y");
  answer(s, quitQuestion, "");
  waitForQuestion(s, confirmQuestion);
  s.type(keys::ctrlC);
  passKeyPrompt(s);
  EXPECT_EQ(s.waitForExit(), 128 + SIGINT);
  expectOneTakeOver(s);
  EXPECT_EQ(dir.read("a.kvp"), threeKept);
  EXPECT_FALSE(fs::exists(dir.path() / "b.kvp"));
  EXPECT_FALSE(fs::exists(dir.path() / "c.kvp"));
}

// ---- The alternate screen ----

struct AlternateEnd {
  const char* name;
  const char* arguments;
  /// Brings the run to its end once it waits at its first question.
  std::function<void(PtySession&)> end;
  int status;
  /// What standard error tells, seen on the shell's screen once the program has ended.
  const char* told = "";
};
void PrintTo(const AlternateEnd& e, std::ostream* out) {
  *out << e.name;
}

std::function<void(PtySession&)> sendSignal(int number) {
  return [number](PtySession& s) {
    waitForQuestion(s, blankQuestion);
    ::kill(s.pid(), number);
  };
}

class AlternateScreen : public Session, public ::testing::WithParamInterface<AlternateEnd> {};

INSTANTIATE_TEST_SUITE_P(
    Session, AlternateScreen,
    ::testing::Values(
        AlternateEnd{"NormalEnd", "-y a.txt b.txt", [](PtySession&) {}, 0},
        AlternateEnd{"ErrorReport", "-y missing.txt a.txt", [](PtySession&) {}, 53,
                     "vuzoviraz: missing.txt: File not found"},
        AlternateEnd{"Break", "a.txt",
                     [](PtySession& s) {
                       waitForQuestion(s, blankQuestion);
                       s.type(keys::ctrlC);
                       passKeyPrompt(s);
                     },
                     128 + SIGINT},
        AlternateEnd{"SIGTERM", "a.txt", sendSignal(SIGTERM), 128 + SIGTERM},
        AlternateEnd{"Crash", "a.txt", sendSignal(SIGSEGV), 128 + SIGSEGV}),
    [](const auto& info) { return std::string(info.param.name); });

// Entered once at the take-over and left once, first of all that the end sends, so that the
// shell's screen is back and a line on standard error is seen there.
TEST_P(AlternateScreen, IsLeftFirstOnEveryKindOfEnd) {
  PtySession s(shellRun(dir, "--alternate-screen "s + GetParam().arguments));
  GetParam().end(s);
  EXPECT_EQ(s.waitForExit(), GetParam().status);
  const std::string out = s.output();
  EXPECT_EQ(occurrences(out, enterAlternate), 1u);
  EXPECT_EQ(occurrences(out, leaveAlternate), 1u);
  EXPECT_EQ(out.find(enterAlternate), 0u) << "before anything is drawn";
  EXPECT_EQ(out.find(std::string(leaveAlternate) + std::string(restoreSequence)),
            out.find(leaveAlternate))
      << "left first";
  const std::string told = GetParam().told;
  if (!told.empty()) {
    EXPECT_GT(out.find(told), out.find(leaveAlternate));
    EXPECT_TRUE(s.screenContains(told)) << s.screenText();
  }
  EXPECT_FALSE(s.screenContains("V U Z O V I R A Z")) << "the shell's screen is back";
  EXPECT_EQ(s.terminalMode(), s.initialMode());
}

// Without the option, the run never touches the alternate screen.
TEST_F(Session, WithoutTheOptionTheAlternateScreenIsNotUsed) {
  PtySession s(shellRun(dir, "-y a.txt"));
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_EQ(s.output().find("\x1b[?1049"), std::string::npos);
}

// ---- Directories read once ----

/// How many getdents64 calls `command` (run by /bin/sh in `directory`) makes under strace;
/// -1 when strace cannot run here (one that cannot trace counts none).
int directoryReads(const fs::path& directory, const std::string& command) {
  const fs::path trace = directory / "trace";
  const std::string line = "cd '" + directory.string() + "' && strace -f -qq -e trace=getdents64 -o '" +
                           trace.string() + "' " + command + " >/dev/null 2>&1";
  if (std::system(line.c_str()) == -1 || !fs::exists(trace)) return -1;
  std::ifstream in(trace);
  int calls = 0;
  for (std::string row; std::getline(in, row);) {
    if (row.find("getdents64(") != std::string::npos) ++calls;
  }
  fs::remove(trace);
  return calls;
}

// In a directory of 20,000 files, names found by their spelling (the sources, and their
// destinations in a folder named as it is spelled) are opened without reading it; a folder
// named in another case (OUT for Out) is looked for in one read of it for all the sources.
TEST(Directories, AreReadOnlyWhereACaseBlindSearchNeedsThemAndThenOnce) {
  // ls reads its directory: where that shows no read, strace cannot trace here.
  if (directoryReads(fs::temp_directory_path(), "ls") <= 0) GTEST_SKIP() << "no strace here";
  TempDir dir;
  for (int i = 0; i < 20000; ++i) {
    std::ofstream(dir.path() / ("f" + std::to_string(i) + ".txt")) << "x\r\n";
  }
  fs::create_directory(dir.path() / "Out");
  const std::string program = vuzovirazBinary() + " -y -q ";
  EXPECT_EQ(directoryReads(dir.path(), program + "-o Out f1.txt f2.txt f3.txt"), 0);
  const int oneSource = directoryReads(dir.path(), program + "-o OUT/ f4.txt");
  const int threeSources = directoryReads(dir.path(), program + "-o OUT/ f5.txt f6.txt f7.txt");
  EXPECT_GT(oneSource, 0) << "OUT is looked for in every case";
  EXPECT_EQ(threeSources, oneSource) << "one read of the directory for all three";
  for (const char* made : {"f1.kvp", "f4.kvp", "f7.kvp"}) {
    EXPECT_TRUE(fs::exists(dir.path() / "Out" / made)) << made;
  }
}

}  // namespace
}  // namespace e2e
