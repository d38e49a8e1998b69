// vuzoviraz in surroundings that work against it, on a real terminal: a FIFO source that
// never delivers, a spooler that never ends, closed standard descriptors, a destination that
// another run writes, a source replaced between its two reads and a window too small to see.
// Every run ends as it should, within a second of a signal, with the terminal as found.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/e2e/run_steps.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace run;
using std::chrono::duration_cast;

/// vuzoviraz in `dir` started by `/bin/sh -c`: "VZ" in `command` stands for the program.
/// The shell writes its process number to the file "pid" and becomes the program.
PtyOptions programByShell(const TempDir& dir, std::string_view command) {
  PtyOptions options = vuzovirazIn(dir);
  std::string line = "echo $$ > pid; " + std::string(command);
  line.replace(line.find("VZ"), 2, "'" + vuzovirazBinary() + "'");
  options.program = "/bin/sh";
  options.arguments = {"-c", line};
  return options;
}

/// The number the shell of programByShell wrote.
pid_t shellPid(const TempDir& dir) {
  for (int tries = 0; tries < 500 && dir.read("pid").empty(); ++tries) {
    std::this_thread::sleep_for(milliseconds{10});
  }
  return static_cast<pid_t>(std::stol(dir.read("pid")));
}

/// Whether `condition` comes to hold within `timeout`, looked at every few milliseconds:
/// for what shows nowhere on the terminal.
bool eventually(const std::function<bool()>& condition, milliseconds timeout = defaultTimeout) {
  for (const Clock::time_point deadline = Clock::now() + timeout; !condition();) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds{5});
  }
  return true;
}

/// Long enough for a run of a large source to get where a test steps in on a busy machine.
constexpr milliseconds longWait{30000};

/// Lines all indented, so that the survey reads every one of them.
std::string indentedLines(int count) {
  std::string text;
  for (int line = 1; line <= count; ++line) {
    text += "      line " + std::to_string(line) + " of a text that is being tidied\r\n";
  }
  return text;
}

/// What a run with `arguments` writes for `source` when it is a plain file.
std::string fileRunResult(const std::string& source, std::string_view arguments) {
  TempDir dir;
  dir.write("f8.txt", source);
  PtySession s(programByShell(dir, "exec VZ --yes " + std::string(arguments) + " f8.txt > log"));
  EXPECT_EQ(s.waitForExit(), 0);
  return dir.read("f8.kvp");
}

/// Writes all of `text` to `fd`, waiting while the pipe is full.
void writeAllTo(int fd, std::string_view text) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  while (!text.empty()) {
    const ssize_t put = ::write(fd, text.data(), text.size());
    ASSERT_GT(put, 0) << "errno " << errno;
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

/// How many processes of the process group `group` still run (those that ended but wait to
/// be reaped by whoever inherited them do not count).
int runningInGroup(pid_t group) {
  int running = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
    // pid (name) state ppid pgrp ...: the name may hold spaces and parentheses.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    char state = 0;
    pid_t parent = 0;
    pid_t processGroup = 0;
    fields >> state >> parent >> processGroup;
    if (processGroup == group && state != 'Z') ++running;
  }
  return running;
}

// ---- A FIFO source that delivers nothing ----

struct FifoWait {
  const char* name;
  bool writerHolds;  ///< a writer holds the FIFO open and writes nothing; else none came
  int signalNumber;  ///< 0: Esc is typed instead
};
void PrintTo(const FifoWait& w, std::ostream* out) {
  *out << w.name;
}

class FifoSource : public ::testing::TestWithParam<FifoWait> {};

INSTANTIATE_TEST_SUITE_P(Hostile, FifoSource,
                         ::testing::Values(FifoWait{"NoWriterSIGTERM", false, SIGTERM},
                                           FifoWait{"NoWriterSIGHUP", false, SIGHUP},
                                           FifoWait{"NoWriterSIGINT", false, SIGINT},
                                           FifoWait{"NoWriterEsc", false, 0},
                                           FifoWait{"SilentWriterSIGTERM", true, SIGTERM},
                                           FifoWait{"SilentWriterSIGHUP", true, SIGHUP},
                                           FifoWait{"SilentWriterSIGINT", true, SIGINT},
                                           FifoWait{"SilentWriterEsc", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(FifoSource, IsWaitedForUntilASignalOrEscEndsTheRun) {
  TempDir dir;
  const fs::path fifo = dir.path() / "f8.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  PtySession s(programByShell(dir, "exec VZ --yes -m1 f8.txt"));
  s.waitForText("Files OPEN");
  int writer = -1;
  if (GetParam().writerHolds) {
    writer = writeEndOnceRead(fifo);
    ASSERT_GE(writer, 0) << "the survey did not open the source";
  }
  std::this_thread::sleep_for(milliseconds{200});  // the program is in its wait by now
  ASSERT_TRUE(s.running());
  const Clock::time_point asked = Clock::now();
  if (GetParam().signalNumber != 0) {
    ::kill(shellPid(dir), GetParam().signalNumber);
    EXPECT_EQ(s.waitForExit(milliseconds{1000}), 128 + GetParam().signalNumber);
  } else {
    s.typeAlone(keys::esc);
    EXPECT_EQ(s.waitForExit(milliseconds{1000}), 0);
  }
  EXPECT_LT(Clock::now() - asked, milliseconds{1000});
  EXPECT_EQ(s.terminalMode(), s.initialMode());
  EXPECT_TRUE(s.cursor().visible);
  EXPECT_FALSE(fs::exists(dir.path() / "f8.kvp"));
  if (writer >= 0) ::close(writer);
}

TEST(Hostile, AFifoDestinationThatTakesNothingIsWaitedForUntilASignal) {
  for (const bool readerHolds : {false, true}) {
    SCOPED_TRACE(readerHolds ? "a reader that takes nothing" : "no reader");
    TempDir dir;
    dir.write("f8.txt", indentedLines(20000));  // more than the pipe holds
    const fs::path fifo = dir.path() / "f8.kvp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = readerHolds ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    PtySession s(programByShell(dir, "exec VZ --yes -m1 f8.txt"));
    s.waitForText(escHint);
    std::this_thread::sleep_for(milliseconds{500});  // the pass waits to open or to write
    ASSERT_TRUE(s.running());
    const Clock::time_point asked = Clock::now();
    ::kill(shellPid(dir), SIGTERM);
    EXPECT_EQ(s.waitForExit(milliseconds{1000}), 128 + SIGTERM);
    EXPECT_LT(Clock::now() - asked, milliseconds{1000});
    EXPECT_EQ(s.terminalMode(), s.initialMode());
    if (reader >= 0) ::close(reader);
  }
}

// ---- The spooler that does not end ----

TEST(Hostile, ASignalWhileTheSpoolerIsWaitedForStopsItAndEndsTheRunByThatSignal) {
  TempDir dir;
  dir.write("f8.txt", indentedLines(50));
  // The spooler takes the whole printout, says so, then would wait half a minute.
  PtyOptions options = programByShell(dir, "exec VZ --yes -m1 -py f8.txt");
  options.environment["LPT1"] = "|echo $$ > spooler; cat > printout; echo > taken; sleep 30";
  PtySession s(options);
  for (int tries = 0; tries < 500 && !fs::exists(dir.path() / "taken"); ++tries) {
    std::this_thread::sleep_for(milliseconds{10});
  }
  ASSERT_TRUE(fs::exists(dir.path() / "taken")) << s.screenText();
  const pid_t spooler = static_cast<pid_t>(std::stol(dir.read("spooler")));
  const Clock::time_point asked = Clock::now();
  ::kill(shellPid(dir), SIGTERM);
  EXPECT_EQ(s.waitForExit(milliseconds{1000}), 128 + SIGTERM);
  EXPECT_LT(Clock::now() - asked, milliseconds{1000});
  EXPECT_FALSE(s.screenContains(quitQuestion)) << "the run went on to its normal end";
  EXPECT_EQ(s.terminalMode(), s.initialMode());
  EXPECT_EQ(runningInGroup(spooler), 0) << "the spooler or a program it started goes on";
}

// ---- Filter mode's copy of a standard input that gives nothing ----

/// Whether a thread of process `pid` sleeps in a write to a full pipe, or waits for room in one.
bool waitsToWriteAPipe(pid_t pid) {
  const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const fs::directory_entry& task : fs::directory_iterator(tasks, error)) {
    std::ifstream wchan(task.path() / "wchan");
    std::string where;
    // In a write to the full pipe, or in the wait for room in it (poll).
    if (std::getline(wchan, where) && (where.ends_with("pipe_write") || where.ends_with("_poll"))) {
      return true;
    }
  }
  return false;
}

/// Whether process `pid` catches signal `signalNumber` (its handler is installed).
bool catches(pid_t pid, int signalNumber) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("SigCgt:")) {
      return ((std::stoull(line.substr(7), nullptr, 16) >> (signalNumber - 1)) & 1) != 0;
    }
  }
  return false;
}

TEST(Hostile, FilterModesCopyOfAStandardInputThatWaitsEndsAtOnceOnASignal) {
  const struct {
    const char* name;
    int signalNumber;
    bool typed;  ///< Ctrl-C typed at the terminal that is standard input
  } cases[] = {
      {"SIGTERM", SIGTERM, false},
      {"SIGHUP", SIGHUP, false},
      {"SIGINT", SIGINT, false},
      {"Ctrl-C at the terminal", SIGINT, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    runCase([&] {
      TempDir dir;
      // A writer that holds standard input open and says nothing, or the terminal itself.
      std::optional<FifoFeed> input;
      if (!c.typed) input.emplace(dir.path() / "in");
      PtySession s(programByShell(dir, c.typed ? "exec VZ -c - > out" : "exec VZ -c < in > out"));
      if (input) {
        ASSERT_TRUE(input->open());
      }
      const pid_t pid = shellPid(dir);
      ASSERT_TRUE(eventually([&] { return catches(pid, c.signalNumber); })) << "no handler";
      const Clock::time_point asked = Clock::now();
      if (c.typed) {
        s.type(keys::ctrlC);
      } else {
        ::kill(pid, c.signalNumber);
      }
      EXPECT_EQ(s.waitForExit(milliseconds{2000}), 128 + c.signalNumber);
      EXPECT_LT(Clock::now() - asked, milliseconds{1000});
      EXPECT_EQ(s.terminalMode(), s.initialMode());
      EXPECT_EQ(dir.read("out"), "");
    });
  }
}

// ---- A spooler that stops ----

TEST(Hostile, ASpoolerStoppedToReadTheTerminalIsEndedAndReportedAsThePrintersFault) {
  // As a spooler that asks for a password would: from its own process group, in the
  // background, the read stops it (SIGTTIN): after it took the printout, at the end of the
  // job, or before it took any, while the pass waits for room in its full pipe.
  const struct {
    const char* when;
    const char* command;
    int lines;
    const char* step;
  } cases[] = {
      {"after the printout", "echo $$ > spooler; cat > printout; read x </dev/tty", 50, "640"},
      {"before the printout", "echo $$ > spooler; read x </dev/tty; cat > printout", 20000,
       "620"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    TempDir dir;
    dir.write("f8.txt", indentedLines(c.lines));
    PtyOptions options = programByShell(dir, "exec VZ --yes -m1 -py f8.txt 2> err");
    options.environment["LPT1"] = std::string("|") + c.command;
    PtySession s(options);
    EXPECT_EQ(s.waitForExit(), 68);
    EXPECT_TRUE(s.screenContains("Device unavailable in line")) << s.screenText();
    EXPECT_TRUE(s.screenContains("The printer's spooler stopped to read the terminal"));
    EXPECT_EQ(s.terminalMode(), s.initialMode());
    EXPECT_NE(dir.read("err").find(std::string("(error 68 in line ") + c.step +
                                   "): the printer's spooler stopped to read the terminal\n"),
              std::string::npos)
        << dir.read("err");
    if (c.lines == 50) {
      EXPECT_NE(dir.read("printout").find("line 50 of a text"), std::string::npos);
    }
    const pid_t spooler = static_cast<pid_t>(std::stol(dir.read("spooler")));
    EXPECT_EQ(runningInGroup(spooler), 0) << "the spooler goes on";
  }
}

// ---- Closed standard descriptors ----

TEST(Hostile, WithStandardDescriptorsClosedTheDestinationHoldsTheCleanedLinesAlone) {
  const std::string source = indentedLines(20000);
  const std::string expected = fileRunResult(source, "-m3");
  ASSERT_FALSE(expected.empty());
  for (const std::string_view closed : {"<&- >&-", "<&- >&- 2>&-"}) {
    SCOPED_TRACE(closed);
    TempDir dir;
    dir.write("f8.txt", source);
    PtySession s(programByShell(dir, "exec VZ --yes -m3 f8.txt " + std::string(closed)));
    EXPECT_EQ(s.waitForExit(), 0);
    EXPECT_EQ(s.terminalMode(), s.initialMode());
    EXPECT_EQ(s.bytesWritten(), 0u) << "the terminal was written to";
    EXPECT_TRUE(dir.read("f8.kvp") == expected) << dir.read("f8.kvp").size() << " bytes";
  }
}

// ---- Two runs, one destination ----

TEST(Hostile, ASecondRunOnADestinationAnotherRunWritesIsRefusedAndChangesNothing) {
  const std::string source = indentedLines(300);
  const std::string expected = fileRunResult(source, "-m3");
  TempDir dir;
  const fs::path fifo = dir.path() / "f8.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir.path() / "b");
  dir.write("b/f8.txt", indentedLines(7));
  // The first run reads its source from a FIFO: the survey gets it whole, the pass all of it
  // but its end, so that the first run holds its destination open while the second comes.
  PtySession first(programByShell(dir, "exec VZ --yes -m3 f8.txt"));
  int writer = writeEndOnceRead(fifo);
  ASSERT_GE(writer, 0);
  writeAllTo(writer, source);
  ::close(writer);
  first.waitForText("The current left margin is");  // the survey has closed the FIFO
  writer = writeEndOnceRead(fifo);
  ASSERT_GE(writer, 0) << first.screenText();
  writeAllTo(writer, source);
  first.waitForText("line 300 of a text");  // the pass has its destination open
  // The second run, from its own folder, names the same destination.
  TempDir other;
  PtyOptions secondOptions = programByShell(other, "cd b && exec VZ --yes -m1 '--to=..\\' f8.txt");
  secondOptions.workingDirectory = dir.path();
  PtySession second(secondOptions);
  EXPECT_EQ(second.waitForExit(), 70);
  EXPECT_TRUE(second.screenContains("Permission denied")) << second.screenText();
  EXPECT_EQ(second.terminalMode(), second.initialMode());
  ::close(writer);
  EXPECT_EQ(first.waitForExit(), 0);
  EXPECT_EQ(first.terminalMode(), first.initialMode());
  EXPECT_TRUE(dir.read("f8.kvp") == expected) << dir.read("f8.kvp").size() << " bytes";
}

// ---- The source replaced between its two reads ----

void writeOver(const fs::path& path, off_t at);

TEST(Hostile, ASourceReplacedAfterTheSurveyIsRefusedBeforeAnythingIsWritten) {
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "written over in place, the times set back" : "replaced");
    TempDir dir;
    dir.write("memo.txt", "        deep\r\n        lines\r\n");
    dir.write("other.txt", "flat\r\nlines\r\n");
    PtySession s(vuzovirazIn(dir));
    answerDialog(s, Dialog{});
    answer(s, confirmQuestion, "y");
    waitForQuestion(s, marginQuestion);
    if (inPlace) {
      writeOver(dir.path() / "memo.txt", 0);
    } else {
      fs::rename(dir.path() / "other.txt", dir.path() / "memo.txt");
    }
    answer(s, marginQuestion, "");
    s.waitForText(keyPrompt);
    EXPECT_TRUE(s.screenContains("Path/File access error in line 460")) << s.screenText();
    EXPECT_EQ(dismissKeyPrompt(s), 75);
    EXPECT_EQ(s.terminalMode(), s.initialMode());
    EXPECT_FALSE(fs::exists(dir.path() / "memo.kvp"));
  }
}

// ---- The source changed while the pass reads it ----

struct SourceChange {
  const char* name;
  /// Changes the source at `path` far ahead of what the pass has read: at `far`, the middle
  /// of a line well into its second half.
  void (*change)(const fs::path& path, off_t far);
};

void writeOver(const fs::path& path, off_t far) {
  // Written over in place, then the times set back to what they were.
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, "XX", 2, far), 2);
  ::close(fd);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void writeThroughAMapping(const fs::path& path, off_t far) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const off_t size = ::lseek(fd, 0, SEEK_END);
  void* map =
      ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  ASSERT_NE(map, MAP_FAILED);
  static_cast<char*>(map)[far] = 'X';
  ::munmap(map, static_cast<std::size_t>(size));
}

TEST(Hostile, ASourceChangedDuringThePassEndsItWithError75AndWholeLines) {
  // Held by the spooler, the pass has read well under 1 MB (the lines and blocks read ahead
  // included) when the source is changed near its 2 MB. The survey reads the indented lines
  // to the end; under a first line of no indentation it stops at once.
  for (const std::string& source : {indentedLines(50000), "first\r\n" + indentedLines(50000)}) {
    SCOPED_TRACE(source.substr(0, 6));
    const std::string expected = fileRunResult(source, "-m1");
    const off_t far = static_cast<off_t>(source.find("line 40000 ")) + 3;
    const SourceChange changes[] = {
        {"emptied", [](const fs::path& path, off_t) { fs::resize_file(path, 0); }},
        {"shrunk mid-line",
         [](const fs::path& path, off_t at) {
           fs::resize_file(path, static_cast<std::uintmax_t>(at));
         }},
        {"appended",
         [](const fs::path& path, off_t) {
           std::ofstream(path, std::ios::binary | std::ios::app) << "      appended\r\n";
         }},
        {"written over in place, the times set back", writeOver},
        {"written through a shared mapping", writeThroughAMapping},
    };
    for (const SourceChange& change : changes) {
      SCOPED_TRACE(change.name);
      runCase([&] {
        TempDir dir;
        dir.write("f8.txt", source);
        // The spooler holds the pass at its first lines until the source has been changed.
        PtyOptions options = programByShell(dir, "exec VZ --yes -m1 -py -fy f8.txt > log");
        options.environment["LPT1"] = heldSpooler(dir);
        PtySession s(options);
        // The pass has handled lines once it waits to write to the spooler's full pipe.
        const pid_t pid = shellPid(dir);
        ASSERT_TRUE(eventually([&] { return waitsToWriteAPipe(pid); }, longWait))
            << "the pass did not fill the printer's pipe";
        change.change(dir.path() / "f8.txt", far);
        releasePrinter(dir);
        const int status = s.waitForExit(longWait);
        const std::string log = dir.read("log");
        EXPECT_EQ(status, 75) << log.substr(log.size() - std::min<std::size_t>(log.size(), 300));
        EXPECT_NE(log.find("Path/File access error in line 480"), std::string::npos)
            << log.substr(log.size() - std::min<std::size_t>(log.size(), 300));
        const std::string written = dir.read("f8.kvp");
        EXPECT_FALSE(written.empty());
        EXPECT_LT(written.size(), expected.size());
        EXPECT_TRUE(expected.starts_with(written)) << written.size() << " bytes";
        EXPECT_TRUE(written.ends_with("\r\n")) << "ends inside a line";
        EXPECT_EQ(s.terminalMode(), s.initialMode());
      });
    }
  }
}

// ---- A window too small to show the screen ----

TEST(Hostile, KeysTypedWhileTheWindowIsTooSmallWaitUntilTheScreenCanBeSeen) {
  TempDir dir;
  dir.write("memo.txt", "    text\r\n");
  PtyOptions options = vuzovirazIn(dir);
  options.rows = 5;
  options.columns = 20;
  PtySession s(options);
  s.waitForText("Please enlarge");
  s.type("-1");  // a negative answer to the first question quits
  s.type(keys::enter);
  std::this_thread::sleep_for(milliseconds{500});
  EXPECT_TRUE(s.running()) << "a key answered a question nobody could see";
  EXPECT_TRUE(s.screenContains("Please enlarge"));
  s.resize(25, 80);
  EXPECT_EQ(s.waitForExit(), 0);  // the screen was drawn, then the keys were taken
  EXPECT_EQ(s.terminalMode(), s.initialMode());
  EXPECT_FALSE(fs::exists(dir.path() / "memo.kvp"));
}

}  // namespace
}  // namespace e2e
