// The terminal host on a real pseudo-terminal: line settings, keys, the position query,
// frames and the signals.

#include "console/terminal/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/terminal/ansi_terminal.h"
#include "tests/terminal/pty.h"

namespace {
using namespace std::chrono_literals;

// GoogleTest builds a new fixture for each test, so each starts on a fresh 25 by 80 pair. A host
// is a local of the test body and is destroyed before this member, so its descriptor stays open
// for its whole life.
class TerminalHostTest : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, because the environment and locale belong to
  // the whole process.
  static void SetUpTestSuite() {
    ::setenv("TERM", "xterm-256color", 1);
    ::unsetenv("NO_COLOR");
    ::unsetenv("COLORTERM");
    std::setlocale(LC_ALL, "C.UTF-8");
  }
  Pty pty;
};

TEST_F(TerminalHostTest, RawWhileRunningAndTheOwnSettingsBackAtTheEnd) {
  const termios before = pty.settings();
  {
    TerminalHost host(pty.slave, false);
    const termios raw = pty.settings();
    // With ISIG off, Ctrl-C arrives as byte 3 instead of raising a signal; with ICRNL off, Enter
    // stays 13 instead of becoming 10.
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    host.restore();
    EXPECT_EQ(pty.settings().c_lflag, before.c_lflag);
    host.restore();  // a second call changes nothing
  }
  // The host's destructor has run by now, so this also shows that it leaves the restored settings
  // alone.
  EXPECT_EQ(pty.settings().c_iflag, before.c_iflag);
  EXPECT_EQ(pty.settings().c_oflag, before.c_oflag);
}

TEST_F(TerminalHostTest, BeforeAStopTheOwnSettingsAndAfterItRawAgain) {
  const termios before = pty.settings();
  TerminalHost host(pty.slave, false);
  // Reads off what starting the host sent, so that the next output holds the stop's bytes alone.
  pty.output();
  const TerminalHooks hooks = terminalOwnerHooks();  // what the stop and continue handlers call
  ASSERT_TRUE(hooks.suspend(SIGTSTP));
  EXPECT_EQ(pty.settings().c_lflag, before.c_lflag);
  EXPECT_EQ(pty.output(), terminalRestoreSequence);
  Screen screen;
  host.present(screen, Urgency::now);
  EXPECT_EQ(pty.output(), "") << "nothing is drawn during a stop";
  // No controlling terminal here, so no foreground to wait for: raw at once.
  hooks.resume();
  EXPECT_EQ(pty.settings().c_lflag & (ICANON | ECHO | ISIG), 0u);
  host.present(screen, Urgency::now);
  EXPECT_NE(pty.output(), "") << "drawn again after it";
}

TEST_F(TerminalHostTest, ControlKeysArriveAsKeysInOrder) {
  TerminalHost host(pty.slave, false);
  // Typed only after the host exists, because the line discipline treats bytes as they arrive:
  // before raw mode, 3 would be a signal and 19 would stop output. The 12 bytes make 10 keys, as
  // ESC [ A becomes one cursor key and 0x7f becomes 8.
  pty.type("\x03\x1a\x1c\x13\x11\x16\x0f\x1b[Aq\x7f");
  const Key expected[] = {Key::character(3),  Key::character(26),  Key::character(28),
                          Key::character(19), Key::character(17),  Key::character(22),
                          Key::character(15), Key::extended(0x48), Key::character('q'),
                          Key::character(8)};
  for (const Key key : expected) EXPECT_EQ(host.waitKey(), key);
  EXPECT_EQ(host.pollKey(), std::nullopt);
}

TEST_F(TerminalHostTest, LoneEscArrivesOnceItsWaitRanOut) {
  TerminalHost host(pty.slave, false);
  pty.type("\x1b");
  const auto start = std::chrono::steady_clock::now();
  // Esc also begins sequences such as ESC [ A, so it counts as a key of its own only once nothing
  // has followed it for escapeWait.
  EXPECT_EQ(host.waitKey(), Key::character(27));
  EXPECT_GE(std::chrono::steady_clock::now() - start, KeyDecoder::escapeWait);
}

TEST_F(TerminalHostTest, APollTakesALoneEscTypedBeforeItButDiscardDropsOne) {
  TerminalHost host(pty.slave, false);
  const auto typed = [this](std::string_view bytes) {
    pty.type(bytes);
    std::this_thread::sleep_for(5ms);  // reached the host's side, not yet read
  };
  typed("\x1b");
  EXPECT_EQ(host.pollKey(), Key::character(27)) << "the poll waits out the Esc's wait";
  typed("\x1b[A");
  EXPECT_EQ(host.pollKey(), Key::extended(0x48)) << "a cursor key typed whole is one key";
  typed("\x1b");
  host.discardKeys();
  std::this_thread::sleep_for(5ms);
  EXPECT_EQ(host.pollKey(), std::nullopt);
}

TEST_F(TerminalHostTest, PositionQueryKeepsTheKeysTypedAroundIt) {
  TerminalHost host(pty.slave, false);
  // The answer is queued before the question, since nothing here replies to it. It sits between
  // two keys, which must come out afterwards in their order.
  pty.type("x\x1b[7;9Ry");
  EXPECT_EQ(host.cursorPosition(), (CellPosition{Row(7), Column(9)}));
  EXPECT_EQ(pty.output(), "\x1b[6n");
  EXPECT_EQ(host.pollKey(), Key::character('x'));
  EXPECT_EQ(host.pollKey(), Key::character('y'));
}

TEST_F(TerminalHostTest, PositionQueryWithoutAnswerGivesUpInTime) {
  TerminalHost host(pty.slave, false);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(host.cursorPosition(), std::nullopt);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 250ms);
  EXPECT_LT(took, 1000ms);
}

TEST_F(TerminalHostTest, FramesComeInOneWriteAndHastyOnesAreSkipped) {
  TerminalHost host(pty.slave, false);
  Screen screen;
  screen.writeText("Files OPEN");
  host.present(screen, Urgency::now);
  screen.writeText(" more");
  host.present(screen, Urgency::whenDue);  // right after a frame: skipped
  AnsiTerminal terminal;
  terminal.feed(pty.output());
  EXPECT_EQ(terminal.cells[0][0].glyph + terminal.cells[0][9].glyph, "FN");
  // The first text fills indexes 0 to 9. Index 10 would be blank either way, so index 11, where
  // the "m" of " more" would stand, tells whether the second frame was skipped.
  EXPECT_EQ(terminal.cells[0][11].glyph, " ");
  // Due by now (the output was read after a quiet moment): drawn, once.
  host.present(screen, Urgency::whenDue);
  host.present(screen, Urgency::whenDue);
  // The cursor was left in column 11, whose blank is unchanged, so the frame steps over it and
  // sends four letters. The second call adds nothing.
  EXPECT_EQ(pty.output(), "\x1b[Cmore");
}

TEST_F(TerminalHostTest, InterruptFromOutsideIsCtrlBreak) {
  TerminalHost host(pty.slave, false);
  // The handler has run by the time raise returns, so a poll is enough. A typed Ctrl-C would come
  // as character 3 instead.
  std::raise(SIGINT);
  EXPECT_EQ(host.pollKey(), Key::ctrlBreak());
}

TEST_F(TerminalHostTest, ANewWindowSizeRedrawsOrAsksForMoreRoom) {
  TerminalHost host(pty.slave, false);
  Screen screen;
  screen.writeText("text");
  host.present(screen, Urgency::now);
  pty.output();
  pty.resize(20, 70);
  // Raised by hand because the pair is not the controlling terminal, so resizing it signals nobody
  // here.
  std::raise(SIGWINCH);
  host.present(screen, Urgency::now);
  EXPECT_NE(pty.output().find("enlarge the window to 80 x 25 (now 70 x 20)"), std::string::npos);
  pty.resize(30, 100);
  std::raise(SIGWINCH);
  host.present(screen, Urgency::now);
  const std::string redraw = pty.output();
  EXPECT_NE(redraw.find("\x1b[2J"), std::string::npos);
  // The text was already drawn once, so finding it again shows a complete redraw and not just the
  // changed cells.
  EXPECT_NE(redraw.find("text"), std::string::npos);
}

TEST_F(TerminalHostTest, HandOverGivesTheOwnSettingsAndTakeBackKeepsTheChildsOutput) {
  TerminalHost host(pty.slave, false);
  Screen screen;
  screen.writeText("before");
  screen.setCursorShape(CursorShape::underline);
  host.handOver(screen);
  EXPECT_NE(pty.settings().c_lflag & ICANON, 0u);
  pty.output();
  host.takeBack();
  EXPECT_EQ(pty.settings().c_lflag & ICANON, 0u);
  // The cursor shape is all that changes in the model after the hand-over, so the text has no
  // reason to be sent again.
  screen.setCursorShape(CursorShape::hidden);
  host.present(screen, Urgency::now);
  const std::string out = pty.output();
  EXPECT_EQ(out.find("before"), std::string::npos) << "nothing the child may have drawn over";
  EXPECT_NE(out.find("\x1b[1;24r"), std::string::npos) << "the scroll region is set again";
}

TEST_F(TerminalHostTest, RestoreLeavesTheCursorAtTheModelsCursor) {
  TerminalHost host(pty.slave, false);
  Screen screen;
  screen.moveCursor(Row(12), Column(3));
  host.present(screen, Urgency::now);
  pty.output();
  host.restore();
  EXPECT_EQ(pty.output(), "\x1b[12;3H\x1b[0m" + std::string(terminalRestoreSequence));
}

TEST_F(TerminalHostTest, TerminationSignalEndsTheKeyWait) {
  // The statement runs in a child process, so neither the signal nor the exit ends the test run.
  // Code 42 means the wait threw for SIGTERM, 1 that it named another signal, 2 that it returned a
  // key.
  EXPECT_EXIT(
      {
        TerminalHost host(pty.slave, false);
        std::raise(SIGTERM);
        try {
          host.waitKey();
        } catch (const TerminationRequest& request) {
          Screen screen;
          screen.writeText("last frame");
          host.present(screen, Urgency::now);  // an ending run still draws its last frame
          // Called explicitly because _Exit runs no destructors.
          host.restore();
          std::_Exit(request.signalNumber() == SIGTERM ? 42 : 1);
        }
        std::_Exit(2);
      },
      ::testing::ExitedWithCode(42), "");
}
}  // namespace
