/*
 * Checks the texts built from a RunError and what the end of a program writes, in which order,
 * before it gives up its console. The end runs in a forked child whose display and key source
 * write marks to standard output, so drawing, report text and key reads arrive as one string. The
 * parent reads that string through a pipe or a pseudo-terminal and compares it whole, so an extra
 * frame or key read fails the test as surely as a missing one. The formatting functions and the
 * choice of the file an error concerns are called directly, without a child.
 */
#include "failure/error_report.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "child_process.h"
#include "console/console.h"

namespace {
using namespace std::chrono_literals;

// Marks on standard output where the console draws, so that the order of frames and plain
// report text shows in one string.
void mark(const std::string& text) {
  (void)::write(STDOUT_FILENO, text.data(), text.size());
}

class MarkingDisplay : public Display {
 public:
  // The expected strings hold only "[frame]", so a last frame presented with any other urgency
  // fails the comparison.
  void present(const Screen&, Urgency urgency) override {
    mark(urgency == Urgency::now ? "[frame]" : "[frame when due]");
  }
  std::optional<CellPosition> cursorPosition() override { return std::nullopt; }
  void handOver(const Screen&) override { mark("[hand over]"); }
  void takeBack() override { mark("[take back]"); }
  void releaseForReport(const Screen&) override { mark("[release]"); }
};

// Keys read from standard input byte by byte, each marked as it is taken.
class StandardInputKeys : public KeySource {
 public:
  std::optional<Key> pollKey() override {
    pollfd ready{STDIN_FILENO, POLLIN, 0};
    // The zero timeout makes this a pure look: with nothing typed it returns at once instead of
    // blocking.
    if (::poll(&ready, 1, 0) <= 0) return std::nullopt;
    return take("[typed ahead ");
  }
  Key waitKey() override { return take("[key "); }

 private:
  Key take(const std::string& label) {
    char c = '?';
    // When read gives no byte, as at the end of data, the key is marked "-", so a key taken from
    // /dev/null would show up as a mark.
    if (::read(STDIN_FILENO, &c, 1) != 1) c = '-';
    mark(label + c + "]");
    return Key::character(static_cast<std::uint8_t>(c));
  }
};

// The end of a program that met `error`, as the program runs it.
void endWithReport(const RunError& error) {
  MarkingDisplay display;
  StandardInputKeys keys;
  Console console(display, keys);
  writeErrorReport(console, error);
  keyPrompt(console);
}

// The end of a program after a break: the key prompt alone.
void endWithBreak() {
  MarkingDisplay display;
  StandardInputKeys keys;
  Console console(display, keys);
  keyPrompt(console);
}

TEST(ErrorReport, NamesTheErrorTheLineAndTheCodeLocation) {
  const struct {
    int number;
    int line;
    const char* report;
  } cases[] = {
      {6, 60, "\r\nOverflow in line 60 of module KORVA3H  at address 0F3A:003C\r\n"},
      {53, 350, "\r\nFile not found in line 350 of module KORVA3H  at address 0F3A:015E\r\n"},
      {61, 670, "\r\nDisk full in line 670 of module KORVA3H  at address 0F3A:029E\r\n"},
      {5, 717, "\r\nIllegal function call in line 717 of module KORVA3H  at address 0F3A:02CD\r\n"},
      {200, 10, "\r\nUnprintable error in line 10 of module KORVA3H  at address 0F3A:000A\r\n"},
      {75, 0, "\r\nPath/File access error in line 0 of module KORVA3H  at address 0F3A:0000\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatErrorReport(ErrorNumber{c.number}, ProgramStep{c.line}), c.report);
  }
}

TEST(ErrorReport, GoesToStandardOutputAfterTheLastFrameAndNeverWaitsWhenRedirected) {
  Pipe out;
  const int nothing = ::open("/dev/null", O_RDONLY);
  const pid_t child = startChild(
      nothing, out.writeEnd(), [] { endWithReport(RunError(errors::overflow, ProgramStep{60})); });
  // The child has its own copy of the write end. While the parent's copy stays open the pipe never
  // reports the end of data, and the read below would last its full five seconds.
  out.closeWriteEnd();
  EXPECT_EQ(readUntil(out.readEnd(), "", 5s),
            "[frame][release]\r\nOverflow in line 60 of module KORVA3H  at address 0F3A:003C\r\n");
  EXPECT_EQ(waitChild(child), 0);
  ::close(nothing);
}

TEST(KeyPrompt, OnlyOnAConsoleThatIsNeitherInputNorOutputRedirected) {
  // The last frame always goes out (a break leaves "*Break*" on the model); the prompt only
  // where a person can answer it.
  PseudoTerminal terminal;
  const int nothing = ::open("/dev/null", O_RDWR);
  const struct {
    bool inputOnTerminal;
    bool outputOnTerminal;
  } cases[] = {{false, false}, {true, false}, {false, true}};
  // The fourth combination, both on the terminal, is the one that does prompt, and the next test
  // covers it.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "input " << c.inputOnTerminal << ", output " << c.outputOnTerminal);
    Pipe out;
    const int in = c.inputOnTerminal ? terminal.slave : nothing;
    const int outFd = c.outputOnTerminal ? terminal.slave : out.writeEnd();
    // A key is waiting before the child starts, so a prompt shown by mistake on terminal input
    // would take it and leave a mark rather than hang the test.
    terminal.type("k");
    const pid_t child = startChild(in, outFd, endWithBreak);
    out.closeWriteEnd();
    // Waiting before reading is possible because the few bytes written fit in the buffer of the
    // pipe or terminal.
    EXPECT_EQ(waitChild(child), 0);
    // The parent keeps the slave side open for the next case, so the terminal reports no end of
    // data and the read ends by its timeout. The child has already ended, so 300 ms is enough; the
    // pipe ends by itself.
    const std::string written = c.outputOnTerminal ? readUntil(terminal.master, "", 300ms)
                                                   : readUntil(out.readEnd(), "", 5s);
    EXPECT_EQ(written, "[frame][release]");
    // Where input was not the terminal, the "k" is still unread; dropping it keeps it from
    // reaching a later case.
    tcflush(terminal.slave, TCIFLUSH);
  }
  ::close(nothing);
}

TEST(KeyPrompt, DiscardsTypedAheadKeysAndWaitsForOneKeyWithoutDrawing) {
  PseudoTerminal terminal;
  terminal.type("a");  // typed before the report
  const pid_t child = startChild(terminal.slave, terminal.slave, [] {
    endWithReport(RunError(errors::fileNotFound, ProgramStep{350}));
  });
  // With the parent's copy closed, the child holds the last one, so its exit ends the final read
  // of the master side.
  terminal.closeSlave();

  const std::string prompt = "\r\nHit any key to return to system";
  std::string seen = readUntil(terminal.master, prompt, 5s);
  const auto promptShown = std::chrono::steady_clock::now();
  // Sent only once the prompt has been seen, so it lands in the pause; the discard must then take
  // both the "a" from before the report and this "b".
  terminal.type("b");  // typed during the pause
  seen += readUntil(terminal.master, "[typed ahead b]", 5s);
  const auto discarded = std::chrono::steady_clock::now();
  EXPECT_GE(discarded - promptShown, 250ms) << "no pause before the keys are discarded";
  // This read is expected to time out: half a second without a "[key" mark shows that the child is
  // blocked in waitKey.
  seen += readUntil(terminal.master, "[key", 500ms);
  EXPECT_EQ(seen.find("[key"), std::string::npos) << "the prompt did not wait for a key";

  terminal.type("k");
  seen += readUntil(terminal.master, "", 5s);
  EXPECT_EQ(waitChild(child), 0);
  // The single "[frame]" shows that neither the report nor the prompt draws again, and the marks
  // for "a" and "b" keep the order of typing.
  EXPECT_EQ(seen,
            "[frame][release]\r\nFile not found in line 350 of module KORVA3H  at address "
            "0F3A:015E\r\n" +
                prompt + "[typed ahead a][typed ahead b][key k]\r\n");
}

}  // namespace

namespace {

TEST(ErrorLine, NamesTheFileTheMessageTheNumberTheLineAndTheSystemsReason) {
  RunError withReason(errors::fileNotFound, ProgramStep(350), ENOENT);
  RunError ownError(errors::overflow, ProgramStep(60));
  // The system's reason is added only for the error that carries an errno value, here ENOENT, and
  // an empty file name drops the "name: " prefix altogether.
  const struct {
    const char* name;
    const RunError& error;
    std::string_view file;
    std::string line;
  } cases[] = {
      {"a failed system call", withReason, "missing.txt",
       "missing.txt: File not found (error 53 in line 350): No such file or directory"},
      {"the program's own error, about no file", ownError, "",
       "Overflow (error 6 in line 60)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorLine(c.error, c.file), c.line) << c.name;
  }
}

TEST(ErrorLine, TheFileIsTheOneTheStepNamedElseTheOneItsLineWorksOn) {
  // The error number is the same in each call, so the answer can depend only on the line and on
  // the subject named by the step.
  const auto at = [](int line, ErrorSubject named = ErrorSubject::none) {
    RunError error(errors::diskFull, ProgramStep(line));
    error.about(named);
    return subjectOf(error);
  };
  EXPECT_EQ(at(350), ErrorSubject::source);       // opening for the survey
  EXPECT_EQ(at(480), ErrorSubject::source);       // reading in the pass
  EXPECT_EQ(at(603), ErrorSubject::source);       // breaking a source line
  EXPECT_EQ(at(470), ErrorSubject::destination);  // opening the destination
  EXPECT_EQ(at(610), ErrorSubject::destination);  // writing to it
  EXPECT_EQ(at(340), ErrorSubject::printer);      // the printer heading
  EXPECT_EQ(at(620), ErrorSubject::printer);      // printing a line
  EXPECT_EQ(at(440), ErrorSubject::none);         // the margin answer
  EXPECT_EQ(at(640), ErrorSubject::none);         // closing: the file that failed says
  EXPECT_EQ(at(640, ErrorSubject::printer), ErrorSubject::printer);
  EXPECT_EQ(at(610, ErrorSubject::printer), ErrorSubject::printer);  // named wins
}

}  // namespace
