// vuzoviraz in scripts: values refused before anything runs, errors told on standard error,
// a break that stops the shell loop around the program, and the filter mode.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/run_steps.h"

namespace e2e {
namespace {

using namespace run;
namespace fs = std::filesystem;

// Put in the destination before each run that must be refused, so a program that opened or cut
// memo.kvp too early would show up as a changed file.
constexpr std::string_view oldDestination = "kept as it was\r\n";

// Each option list becomes one shell command with both output streams redirected to files.
// Whatever still reaches the pseudo-terminal was therefore written to it directly, and the test
// expects nothing there.
TEST(Scripting, AValueItsQuestionCouldNotTakeStopsTheProgramBeforeAnythingIsTouched) {
  const std::vector<std::string> refused[] = {
      {"-b", "x"},         {"-b", "2,3"},       {"-b", "-1"},         {"-p", "maybe"},
      {"-m", "-5"},        {"-m", "1.9"},       {"-m", "0"},          {"-m", "abc"},
      {"-m", "99"},        {"-d", "si"},        {"-f", "y", "-p", "n"}, {"-o", "x\\", "-p", "t"},
      {"-d", "y", "-b", "0"}, {"--line-ends=mac"}, {"-c", "-o", "x\\"},
  };
  for (const auto& options : refused) {
    std::string command = "exec VZ";
    for (const std::string& word : options) command += " " + shellWord(word);
    SCOPED_TRACE(command);
    runCase([&] {
      MemoDir dir;
      dir.write("memo.kvp", oldDestination);
      PtySession s(shellIn(dir, command + " --yes memo.txt >out 2>err"));
      EXPECT_EQ(s.waitForExit(), 2);
      EXPECT_EQ(s.output(), "") << "the terminal was touched";
      EXPECT_EQ(s.terminalMode(), s.initialMode());
      EXPECT_EQ(dir.read("out"), "");
      const std::string errors = dir.read("err");
      EXPECT_TRUE(errors.starts_with("vuzoviraz: ")) << errors;
      EXPECT_TRUE(errors.ends_with("\nTry 'vuzoviraz --help'\n")) << errors;
      // With the prefix and the ending checked above, two line feeds leave room for exactly one
      // message line before the hint.
      EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
      EXPECT_EQ(dir.read("memo.kvp"), oldDestination);
    });
  }
}

TEST(Scripting, AGivenAnswerAQuestionRefusesEndsTheRunWithStatus2AndSaysWhy) {
  MemoDir dir;
  dir.write("memo.kvp", oldDestination);
  PtySession s(shellIn(dir, "exec VZ --yes --to=out memo.txt >log 2>err"));
  EXPECT_EQ(s.waitForExit(), 2);
  EXPECT_EQ(dir.read("err"),
            "vuzoviraz: invalid value 'out' for '--to': Path must end with a colon (:) or "
            "backslash (\\), enter again...\n");
  EXPECT_TRUE(dir.read("log").ends_with(answeredRow(destinationQuestion, "*Break*") + "\n"))
      << dir.read("log");
  EXPECT_EQ(dir.read("memo.kvp"), oldDestination);
}

/// Standard error of a --yes run in `dir` on `arguments`, and its exit status.
struct Told {
  int status;
  std::string errors;
};
// Both strings are pasted into the command unquoted, so callers quote backslashes themselves, and
// asUser must be empty or a command prefix ending in a space. The files log and err are left in
// dir for further checks.
Told runTelling(const TempDir& dir, std::string_view arguments, std::string_view asUser = "") {
  PtySession s(shellIn(dir, "exec " + std::string(asUser) + "VZ --yes " +
                                std::string(arguments) + " >log 2>err"));
  // Standard error is read only after the exit, when the report is complete.
  const int status = s.waitForExit();
  return {status, dir.read("err")};
}

TEST(Scripting, AnErrorReportIsToldOnStandardErrorWithTheFileAndTheSystemsReason) {
  MemoDir dir;
  const Told missing = runTelling(dir, "-m1 missing.txt");
  // The exit status is the same number as the error in the report.
  EXPECT_EQ(missing.status, 53);
  EXPECT_EQ(missing.errors,
            "vuzoviraz: missing.txt: File not found (error 53 in line 350): No such file or "
            "directory\n");
  // The screen report stays as it was, on standard output.
  EXPECT_TRUE(dir.read("log").ends_with(
      "\r\nFile not found in line 350 of module KORVA3H  at address 0F3A:015E\r\n"));
}

/// `command` run by the shell in `dir` (as shellIn) with `arguments` as its "$@".
PtyOptions shellWithArguments(const TempDir& dir, std::string_view command,
                              const std::vector<std::string>& arguments) {
  PtyOptions options = shellIn(dir, command);
  options.arguments.push_back("sh");
  options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
  return options;
}

// Every name or value a message quotes shows what a terminal could take as an order (C1
// controls, bidirectional controls, ESC, invalid bytes) escaped in the $'...' form; a name
// of printable characters stays as it is.
TEST(Scripting, NamesAndValuesThatCouldSteerATerminalAreEscapedOnStandardError) {
  const struct {
    const char* lang;
    std::vector<std::string> arguments;
    int status;
    std::string told;  // standard error
  } cases[] = {
      {"C.UTF-8", {"-m1", "c1\xC2\x9B" "31mRED.txt"}, 53,
       "vuzoviraz: $'c1\\u009B31mRED.txt': File not found (error 53 in line 350): No such "
       "file or directory\n"},
      {"C", {"-m1", "x\x9B\x9C\x9D.txt"}, 53,
       "vuzoviraz: $'x\\233\\234\\235.txt': File not found (error 53 in line 350): No such "
       "file or directory\n"},
      {"C.UTF-8", {"-m1", "caf\xC3\xA9-\xE4\xB8\xAD-missing.txt"}, 53,
       "vuzoviraz: caf\xC3\xA9-\xE4\xB8\xAD-missing.txt: File not found (error 53 in line "
       "350): No such file or directory\n"},
      {"C.UTF-8", {"--log=l\xE2\x80\xAEg/x", "memo.txt"}, 76,
       "vuzoviraz: $'l\\u202Eg/x': Path not found (error 76): No such file or directory\n"},
      {"C.UTF-8", {"-m", "\x1b[31m", "memo.txt"}, 2,
       "vuzoviraz: invalid value $'\\033[31m' for '-m'\nTry 'vuzoviraz --help'\n"},
      {"C.UTF-8", {"--to=out\t", "memo.txt"}, 2,
       "vuzoviraz: invalid value $'out\\t' for '--to': Path must end with a colon (:) or "
       "backslash (\\), enter again...\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    runCase([&] {
      MemoDir dir;
      PtyOptions options =
          shellWithArguments(dir, "exec VZ --yes \"$@\" >log 2>err", c.arguments);
      options.environment["LANG"] = c.lang;
      PtySession s(options);
      EXPECT_EQ(s.waitForExit(), c.status);
      EXPECT_EQ(dir.read("err"), c.told);
      // The transcript shows the names in code page 437, where none of these is.
      const std::string transcript = dir.read("log");
      for (const std::string_view order :
           {"\x1b", "\xC2\x9B", "\xC2\x9C", "\xC2\x9D", "\xE2\x80\xAE"}) {
        EXPECT_EQ(transcript.find(order), std::string::npos) << transcript;
      }
    });
  }
}

// A SOURCE is the host path it names, whatever its characters; one that names no file is a
// missing file, unless it is a mask, which --yes and -c refuse (the shell did not expand it).
TEST(Scripting, ASourceOnTheCommandLineIsTheHostPathItNames) {
  const struct {
    std::string name;  // of the source made
    std::vector<std::string> arguments;
    int status;
    std::string written;  // the destination made
    std::string told;
  } cases[] = {
      {"a,b.txt", {"--yes", "a,b.txt"}, 0, "a,b.kvp", ""},
      {" spaced .txt", {"--yes", " spaced .txt"}, 0, " spaced .kvp", ""},
      {"a\x1b[31mb.txt", {"--yes", "a\x1b[31mb.txt"}, 0, "a\x1b[31mb.kvp", ""},
      {"q?.txt", {"--yes", "q?.txt"}, 0, "q?.kvp", ""},
      {"memo.txt", {"--yes", "--encoding=UTF-8", "--line-ends=DOS", "memo.txt"}, 0, "memo.kvp",
       ""},
      {"memo.txt", {"--yes", "*.txt"}, 2, "",
       "vuzoviraz: SOURCE '*.txt' is a mask that names no file: name the files, or leave the "
       "mask unquoted for the shell to expand\nTry 'vuzoviraz --help'\n"},
      {"memo.txt", {"-c", "m?mo.tx*"}, 2, "",
       "vuzoviraz: SOURCE 'm?mo.tx*' is a mask that names no file: name the files, or leave the "
       "mask unquoted for the shell to expand\nTry 'vuzoviraz --help'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    runCase([&] {
      TempDir dir;
      dir.write(c.name, "Dear all,\r\n  the memo.\r\n");
      PtySession s(shellWithArguments(dir, "exec VZ -q \"$@\" >out 2>err", c.arguments));
      EXPECT_EQ(s.waitForExit(), c.status);
      EXPECT_EQ(dir.read("err"), c.told);
      std::vector<std::string> expected{c.name, "err", "out"};
      if (!c.written.empty()) expected.push_back(c.written);
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(entriesOf(dir.path()), expected);
      if (!c.written.empty()) {
        EXPECT_EQ(dir.read(c.written), "Dear all,\r\n  the memo.\r\n");
      }
    });
  }
}

TEST(Scripting, AFolderThatRefusesTheDestinationIsNamedWithTheSystemsReason) {
  // A folder without write permission refuses every user but root; as root the run is made
  // as the user nobody through setpriv, so that the folder refuses it too.
  MemoDir dir;
  fs::create_directory(dir.path() / "ro");
  // The source has to be copied in before the folder loses its write permission below.
  fs::copy_file(dir.path() / "memo.txt", dir.path() / "ro" / "memo.txt");
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read |
                                  fs::perms::others_exec);
  // Mode 0555: the folder can be entered and the source read, but no memo.kvp can be created in
  // it.
  fs::permissions(dir.path() / "ro", fs::perms::owner_read | fs::perms::owner_exec |
                                         fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
  std::string asUser;
  if (::geteuid() == 0) {
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "root, and no setpriv";
    fs::permissions(dir.path(), fs::perms::all);  // err and log are written by nobody
    asUser = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
  }
  // Single quotes keep the shell from eating the backslash. The report names the same folder with
  // a forward slash.
  const Told told = runTelling(dir, "'ro\\memo.txt'", asUser);
  // Setpriv shares the redirected standard error, so its own failure to change user lands in err
  // and is told apart by its prefix.
  if (told.errors.starts_with("setpriv:")) GTEST_SKIP() << "setpriv refused: " << told.errors;
  EXPECT_EQ(told.status, 75);
  EXPECT_EQ(told.errors,
            "vuzoviraz: ro/memo.kvp: Path/File access error (error 75 in line 470): "
            "Permission denied\n");
  // Entries can be deleted from the folder only once its owner may write to it again. The checks
  // above are EXPECTs, so a failed one still reaches this line.
  fs::permissions(dir.path() / "ro", fs::perms::owner_all);
}

// A 64 KiB tmpfs mounted on a subfolder serves as the full disk. The source, log and err stay
// outside it, so only the destination runs out of room.
TEST(Scripting, AFullDiskIsNamedWithTheDestinationAndTheSystemsReason) {
  MemoDir dir;
  fs::create_directory(dir.path() / "full");
  const std::string full = (dir.path() / "full").string();
  if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no tmpfs mount allowed here";
  }
  // Each line is 45 bytes, so the loop stops at 4445 lines or 200,025 bytes, about three times
  // what the mount holds.
  std::string source;
  while (source.size() < 200'000) source += "a line of the large source to fill the disk\r\n";
  dir.write("large.txt", source);
  const Told told = runTelling(dir, "--to='full\\' large.txt");
  ::umount(full.c_str());
  // The checks come after the unmount, so the mount is gone whatever they find.
  EXPECT_EQ(told.status, 61);
  EXPECT_EQ(told.errors,
            "vuzoviraz: full/large.kvp: Disk full (error 61 in line 610): No space left on "
            "device\n");
}

/// An interactive shell, its prompt "[STATUS]> ", with `options`' surroundings.
PtyOptions interactiveShell(PtyOptions options) {
  options.program = "/bin/bash";
  options.arguments = {"--norc", "--noprofile", "-i"};
  options.environment["PS1"] = "[$?]> ";
  return options;
}

/// Types into the shell of `s`, once it prompts, a loop that runs vuzoviraz with `arguments`
/// on memo.txt twice ("ran" after each, "after" at the end).
void typeLoopOverTheMemoTwice(PtySession& s, const std::string& arguments = "") {
  s.waitForText("[0]>");
  s.type("for f in memo.txt memo.txt; do " + shellWord(vuzovirazBinary()) + arguments +
         " \"$f\"; echo \"ran $f\"; done; echo after\r");
}

TEST(Scripting, CtrlCDuringTheProcessingEndsItAsEscDoesThenStopsTheLoopOfAShell) {
  const std::string line = "indented line of a long file";
  const std::string whole = crlfLines(std::vector<std::string>(20000, "   " + line));
  for (const bool inPass : {false, true}) {
    SCOPED_TRACE(inPass ? "during the pass" : "during the survey");
    runCase([&] {
      TempDir dir;
      // The survey reads a FIFO that then holds still; the pass prints to a spooler that
      // takes nothing until it is let go: either is under way whenever Ctrl-C comes.
      std::optional<FifoFeed> fifo;
      if (inPass) {
        dir.write("memo.txt", whole);
      } else {
        fifo.emplace(dir.path() / "memo.txt");
      }
      PtySession s(interactiveShell(inPass ? printingSlowly(dir) : vuzovirazIn(dir)));
      typeLoopOverTheMemoTwice(s, inPass ? " -y -py -fy" : " -y");
      if (inPass) {
        s.waitForText(line);  // the pass echoes its lines
      } else {
        ASSERT_TRUE(fifo->write(whole));
        s.waitForText(std::string(80, '.'));  // the survey's progress marks
      }
      s.type(keys::ctrlC);
      if (inPass) releasePrinter(dir);
      s.waitForText("[130]>");  // ended by SIGINT: the loop went no further
      EXPECT_TRUE(s.screenContains("*** Program aborted ***")) << s.screenText();
      EXPECT_FALSE(s.screenContains(quitQuestion));
      EXPECT_FALSE(s.screenContains(keyPrompt));
      EXPECT_FALSE(s.screenContains("ran memo.txt"));
      EXPECT_FALSE(s.screenContains("after"));
      if (inPass) {
        expectWholeLinesWritten(dir.read("memo.kvp"),
                                crlfLines(std::vector<std::string>(20000, line)));
      } else {
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "memo.kvp"));
      }
    });
  }
}

TEST(Scripting, ABreakAtAQuestionStopsTheLoopOfAnInteractiveShell) {
  MemoDir dir;
  PtySession s(interactiveShell(vuzovirazIn(dir)));
  typeLoopOverTheMemoTwice(s);
  waitForQuestion(s, blankQuestion);
  s.type(keys::ctrlC);
  s.waitForText(keyPrompt);
  std::this_thread::sleep_for(milliseconds{800});  // past the prompt's pause
  s.type("x");
  s.waitForText("[130]>");  // the shell's prompt at once: the loop went no further
  EXPECT_FALSE(s.screenContains("ran memo.txt"));
  EXPECT_FALSE(s.screenContains("after"));
}

// ---- The filter mode ----

TEST(Scripting, TheFilterModeGivesTheBytesOfTheFileRunFromAFileAPipeAndInATerminal) {
  MemoDir dir;
  PtySession fileRun(shellIn(dir, "exec VZ --yes -m1 memo.txt >log"));
  ASSERT_EQ(fileRun.waitForExit(), 0);
  const std::string cleaned = dir.read("memo.kvp");
  // An empty reference would let runs that write nothing pass the comparisons below.
  ASSERT_FALSE(cleaned.empty());
  const struct {
    const char* name;
    const char* command;
  } cases[] = {
      {"standard input from a file", "exec VZ -c -m1 < memo.txt > out 2>err"},
      {"a pipe into '-'", "cat memo.txt | VZ -c -m1 - > out 2>err"},
      {"a named source", "exec VZ --stdout -m1 memo.txt > out 2>err"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runCase([&] {
      PtySession s(shellIn(dir, c.command));
      EXPECT_EQ(s.waitForExit(), 0);
      EXPECT_EQ(s.output(), "") << "drawn on the terminal";
      EXPECT_EQ(s.terminalMode(), s.initialMode());
      EXPECT_TRUE(dir.read("out") == cleaned) << dir.read("out");
      EXPECT_EQ(dir.read("err"), "");
    });
  }
  // Standard output the terminal itself: the text alone, as the terminal shows text.
  PtySession s(shellIn(dir, "exec VZ -c -m1 memo.txt"));
  EXPECT_EQ(s.waitForExit(), 0);
  std::string shown;
  // The terminal's output processing puts a CR before each LF, so a line ending in CR LF arrives
  // as CR CR LF.
  for (const char c : cleaned) shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_TRUE(s.output() == shown) << s.output();
}

TEST(Scripting, TheFilterModeWritesNothingButTheTextToStandardOutput) {
  MemoDir dir;
  // Three blank lines between the words and a common indent of two: the expected text keeps two
  // blank lines and no indent.
  dir.write("unix.txt", "  one\n\n\n\n  two\n");
  const struct {
    const char* name;
    const char* command;
    int status;
    std::string out;
    std::string errors;
  } cases[] = {
      {"line ends found as for a file", "exec VZ -c < unix.txt > out 2>err", 0,
       "one\n\n\ntwo\n", ""},
      {"an error on standard error only", "exec VZ -c missing.txt > out 2>err", 53, "",
       "vuzoviraz: missing.txt: File not found (error 53 in line 350): No such file or "
       "directory\n"},
      {"appended to what standard output holds, which is not cut",
       "echo kept > out; exec VZ -c < unix.txt >> out 2>err", 0, "kept\none\n\n\ntwo\n", ""},
      {"standard output that is the source",
       "VZ -c memo.txt >>memo.txt 2>err; status=$?; : > out; exit $status", 55, "",
       "vuzoviraz: standard output: File already open (error 55 in line 470)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runCase([&] {
      // Taken afresh before each run, because the last case appends standard output to this very
      // file.
      const std::string memo = dir.read("memo.txt");
      PtySession s(shellIn(dir, c.command));
      EXPECT_EQ(s.waitForExit(), c.status);
      EXPECT_EQ(dir.read("out"), c.out);
      EXPECT_EQ(dir.read("err"), c.errors);
      EXPECT_TRUE(dir.read("memo.txt") == memo) << "the source changed";
      // The exact list proves that no .kvp destination was created beside the source. The last
      // case makes its empty out itself, so one list fits all cases.
      EXPECT_EQ(entriesOf(dir.path()),
                (std::vector<std::string>{"err", "memo.txt", "out", "unix.txt"}));
    });
  }
}

// Short lines keep their text, under an indented file and in a file where nothing was
// measured, through the filter mode and through a destination file alike.
TEST(Scripting, ShortLinesComeOutWholeThroughTheFilterModeAndTheDestination) {
  TempDir dir;
  std::string numbers;
  for (int n = 1; n <= 12; ++n) numbers += std::to_string(n) + "\n";
  const struct {
    const char* name;
    const char* source;
    std::string written;
    const char* margin;  // as the transcript tells it
  } cases[] = {
      {"seq 12", "seq 12", numbers, "The current left margin is 257"},
      {"a C function", "printf '    int main() {\\n        return 0;\\n}\\n'",
       "int main() {\n    return 0;\n}\n", "The current left margin is 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runCase([&] {
      const std::string source = c.source;
      PtySession filter(shellIn(dir, source + " | VZ -c > out 2>err"));
      EXPECT_EQ(filter.waitForExit(), 0);
      EXPECT_EQ(dir.read("out"), c.written);
      EXPECT_EQ(dir.read("err"), "");
      PtySession file(shellIn(dir, source + " > short.txt; exec VZ --yes short.txt > log"));
      EXPECT_EQ(file.waitForExit(), 0);
      EXPECT_EQ(dir.read("short.kvp"), c.written);
      EXPECT_NE(dir.read("log").find(c.margin), std::string::npos) << dir.read("log");
      fs::remove(dir.path() / "short.kvp");
    });
  }
}

// A UTF-8 file whose first byte above 127 comes long after its first 64 KiB is read as
// UTF-8: its long line of accented letters breaks between two of them.
TEST(Scripting, AFileIsUtf8ByItsWholeText) {
  TempDir dir;
  std::string lines;
  for (int n = 0; n < 7000; ++n) lines += "ascii line\n";
  const auto accents = [](std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += "\xC3\xA9";
    return text;
  };
  dir.write("late.txt", lines + accents(80) + "\n");
  PtySession s(shellIn(dir, "exec VZ -c late.txt > out 2>err"));
  EXPECT_EQ(s.waitForExit(), 0);
  EXPECT_TRUE(dir.read("out") == lines + accents(75) + "-\n -" + accents(5) + "\n")
      << dir.read("out").substr(lines.size());
  EXPECT_EQ(dir.read("err"), "");
}

}  // namespace
}  // namespace e2e
