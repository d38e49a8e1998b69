// The owner of the terminal on a real pseudo-terminal, brought to each holder from the
// take-over: what every end, crash, stop and continue sends and sets, the lending to a child,
// and the shell's terminal left alone until the take-over.

#include "console/terminal/terminal_owner.h"

#include <termios.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/terminal/pty.h"

namespace {

using E = TerminalEvent;

constexpr Holder everyHolder[] = {Holder::shell,  Holder::program,   Holder::lent,
                                  Holder::report, Holder::suspended, Holder::suspendedInReport};

bool isRaw(const termios& settings) {
  return (settings.c_lflag & (ICANON | ECHO | ISIG)) == 0 && (settings.c_oflag & OPOST) == 0;
}

/// A fresh owner on `pty` brought to `holder` the way a run gets there: stops through the
/// signal table's hook, everything else as the host feeds it. Its bytes are read off.
void bringTo(TerminalOwner& owner, Pty& pty, Holder holder) {
  const TerminalHooks hooks = terminalOwnerHooks();
  const bool inReport = holder == Holder::report || holder == Holder::suspendedInReport;
  if (holder != Holder::shell) owner.handle(E::takeOver);
  if (holder == Holder::lent) owner.handle(E::lend);
  if (inReport) owner.handle(E::releaseForReport);
  if (holder == Holder::suspended || holder == Holder::suspendedInReport) hooks.suspend(SIGTSTP);
  pty.output();
  ASSERT_EQ(owner.holder(), holder);
}

// Whoever has the terminal, the end and a crash leave it with the settings it was found with
// and the whole window scrolling: the restore sequence once, unless a stop sent it already.
TEST(TerminalOwner, EveryEndAndEveryCrashLeaveTheTerminalAsFound) {
  for (const bool crash : {false, true}) {
    for (const Holder holder : everyHolder) {
      Pty pty;
      const termios found = pty.settings();
      TerminalOwner owner(pty.slave);
      bringTo(owner, pty, holder);
      if (crash) {
        emergencyRestoreTerminal();
      } else {
        owner.handle(E::end);
      }
      const int at = static_cast<int>(holder);
      const bool givenBack = holder == Holder::suspended || holder == Holder::suspendedInReport;
      const bool touched = holder != Holder::shell && !givenBack;
      EXPECT_EQ(pty.output(), touched ? terminalRestoreSequence : "") << at << " crash " << crash;
      EXPECT_EQ(pty.settings().c_lflag, found.c_lflag) << at << " crash " << crash;
      EXPECT_EQ(pty.settings().c_oflag, found.c_oflag) << at << " crash " << crash;
      EXPECT_EQ(owner.holder(), Holder::shell);
      owner.handle(E::end);
      emergencyRestoreTerminal();
      EXPECT_EQ(pty.output(), "") << at << ": once only";
    }
  }
}

// A stop gives the terminal back as found, and the continue takes it again, raw, for the
// holder it was taken from; a child's terminal is the child's to give back.
TEST(TerminalOwner, AStopGivesTheTerminalBackAndTheContinueTakesItAgain) {
  const struct {
    Holder from;
    Holder stopped;
    bool givenBack;
  } cases[] = {
      {Holder::program, Holder::suspended, true},
      {Holder::report, Holder::suspendedInReport, true},
      {Holder::lent, Holder::lent, false},
  };
  for (const auto& c : cases) {
    Pty pty;
    const termios found = pty.settings();
    TerminalOwner owner(pty.slave);
    bringTo(owner, pty, c.from);
    const TerminalHooks hooks = terminalOwnerHooks();
    const int at = static_cast<int>(c.from);
    ASSERT_TRUE(hooks.suspend(SIGTSTP));
    EXPECT_EQ(owner.holder(), c.stopped) << at;
    EXPECT_EQ(owner.suspended(), c.givenBack) << at;
    EXPECT_EQ(pty.output(), c.givenBack ? terminalRestoreSequence : "") << at;
    EXPECT_EQ(pty.settings().c_lflag, found.c_lflag) << at;
    // No controlling terminal here, so no foreground to wait for.
    hooks.resume();
    EXPECT_EQ(owner.holder(), c.from) << at;
    EXPECT_EQ(isRaw(pty.settings()), c.from != Holder::lent) << at;
    EXPECT_EQ(pty.output(), "") << at;
  }
}

// Lent, the terminal has its own colours and settings for the child, the program's scroll
// region kept; taken back, it is raw with nothing sent.
TEST(TerminalOwner, ALentTerminalIsTheChildsUntilItIsTakenBack) {
  Pty pty;
  const termios found = pty.settings();
  TerminalOwner owner(pty.slave);
  bringTo(owner, pty, Holder::program);
  EXPECT_TRUE(isRaw(pty.settings()));
  owner.handle(E::lend);
  EXPECT_EQ(pty.output(), "\x1b[0m");
  EXPECT_EQ(pty.settings().c_lflag, found.c_lflag);
  owner.handle(E::takeBack);
  EXPECT_EQ(pty.output(), "");
  EXPECT_TRUE(isRaw(pty.settings()));
  EXPECT_EQ(owner.holder(), Holder::program);
}

// Before the take-over the terminal is the shell's: no event but the take-over sends or sets
// anything.
TEST(TerminalOwner, OnlyTheTakeOverChangesTheShellsTerminal) {
  Pty pty;
  const termios found = pty.settings();
  TerminalOwner owner(pty.slave);
  for (const E event : {E::lend, E::takeBack, E::releaseForReport, E::stop, E::resume, E::crash,
                        E::end}) {
    owner.handle(event);
    EXPECT_EQ(owner.holder(), Holder::shell) << static_cast<int>(event);
  }
  EXPECT_EQ(pty.output(), "");
  EXPECT_EQ(pty.settings().c_lflag, found.c_lflag);
  owner.handle(E::takeOver);
  EXPECT_TRUE(isRaw(pty.settings()));
  EXPECT_EQ(owner.holder(), Holder::program);
}

// On the alternate screen, the screen is entered where frames come back to it (the take-over,
// the continue of a stopped run) and left wherever the terminal goes back to the shell; the
// continue of a stopped report leaves its text on the screen it was written on.
TEST(TerminalOwner, OnTheAlternateScreenFramesComeBackToItAndEveryGivingBackLeavesIt) {
  enum class Step { event, stop, resume };
  const struct {
    Step step;
    E event;
    std::string_view sent;
    Holder after;
  } steps[] = {
      {Step::event, E::takeOver, alternateScreenEnter, Holder::program},
      {Step::event, E::lend, "\x1b[0m", Holder::lent},
      {Step::event, E::takeBack, "", Holder::program},
      {Step::stop, E::stop, alternateRestoreSequence, Holder::suspended},
      {Step::resume, E::resume, alternateScreenEnter, Holder::program},
      {Step::event, E::releaseForReport, "", Holder::report},
      {Step::stop, E::stop, alternateRestoreSequence, Holder::suspendedInReport},
      {Step::resume, E::resume, "", Holder::report},
      {Step::event, E::reclaim, "", Holder::program},
      {Step::stop, E::stop, alternateRestoreSequence, Holder::suspended},
      {Step::event, E::lend, "\x1b[0m", Holder::lent},
      {Step::event, E::end, alternateRestoreSequence, Holder::shell},
  };
  Pty pty;
  TerminalOwner owner(pty.slave, true);
  const TerminalHooks hooks = terminalOwnerHooks();
  int at = 0;
  for (const auto& step : steps) {
    if (step.step == Step::stop) {
      ASSERT_TRUE(hooks.suspend(SIGTSTP));
    } else if (step.step == Step::resume) {
      hooks.resume();  // no controlling terminal here, so no foreground to wait for
    } else {
      owner.handle(step.event);
    }
    EXPECT_EQ(pty.output(), step.sent) << "step " << at;
    EXPECT_EQ(owner.holder(), step.after) << "step " << at;
    ++at;
  }
}

}  // namespace
