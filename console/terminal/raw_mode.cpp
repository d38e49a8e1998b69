#include "console/terminal/raw_mode.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {
/// Who has the terminal, as the signal handlers see it.
enum HeldState : int {
  notHeld = 0,  ///< the person's own settings and no scroll region
  raw = 1,      ///< raw, with the program's scroll region
  lent = 2,     ///< a child program's, with the program's scroll region
  suspended = 3,  ///< given back as found before a stop; raw again once in the foreground
};

// What a signal handler needs to give the terminal back and take it again, set up before
// raw mode is entered.
int heldFd = -1;
termios heldOriginal{};
termios heldRaw{};
volatile std::sig_atomic_t heldState = notHeld;
volatile std::sig_atomic_t writing = 0;

void writeRestoreSequence() noexcept {
  const ssize_t written =
      ::write(heldFd, terminalRestoreSequence.data(), terminalRestoreSequence.size());
  (void)written;  // nothing more can be done about a terminal that takes nothing
}

/// Sets `settings` once the output written so far has gone out; a signal that ends the run
/// cuts the wait for that short, and the settings are set all the same.
int setAfterOutput(int fd, const termios& settings) {
  int result = 0;
  do {
    result = ::tcsetattr(fd, TCSADRAIN, &settings);
  } while (result != 0 && errno == EINTR);
  return result;
}

bool suspendTerminal() noexcept {
  if (writing) return false;
  if (heldState != raw) return true;  // a lent terminal is the child's to give back
  writeRestoreSequence();
  ::tcsetattr(heldFd, TCSANOW, &heldOriginal);
  heldState = suspended;
  return true;
}
}  // namespace

RawMode::RawMode(int fd) : fd_(fd) {
  haveOriginal_ = ::tcgetattr(fd_, &original_) == 0;
}

bool RawMode::enter() {
  if (!haveOriginal_) return false;
  termios settings = original_;
  settings.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  settings.c_oflag &= ~OPOST;
  settings.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  settings.c_cflag &= ~(CSIZE | PARENB);
  settings.c_cflag |= CS8;
  settings.c_cc[VMIN] = 1;  // reads come only after poll() said a byte is there
  settings.c_cc[VTIME] = 0;
  heldState = notHeld;
  heldFd = fd_;
  heldOriginal = original_;
  heldRaw = settings;
  if (setAfterOutput(fd_, settings) != 0) return false;
  heldState = raw;
  raw_ = true;
  return true;
}

void RawMode::lend() {
  if (!raw_) return;
  heldState = notHeld;
  setAfterOutput(fd_, original_);
  heldState = lent;
  raw_ = false;
}

void RawMode::leave() {
  // A stop gave the settings back already; setting them from the background would stop
  // the program once more.
  const bool given = heldState == suspended;
  heldState = notHeld;
  if (!raw_) return;
  raw_ = false;
  if (!given) setAfterOutput(fd_, original_);
}

TerminalHooks rawModeHooks() {
  return TerminalHooks{suspendTerminal, resumeTerminal, emergencyRestoreTerminal};
}

bool terminalSuspended() {
  return heldState == suspended;
}

void resumeTerminal() noexcept {
  if (heldState != suspended) return;
  // In the background the terminal is the shell's: raw mode waits for the foreground. A
  // terminal that is not the controlling one has no foreground to wait for.
  const pid_t foreground = ::tcgetpgrp(heldFd);
  if (foreground >= 0 && foreground != ::getpgrp()) return;
  if (::tcsetattr(heldFd, TCSANOW, &heldRaw) == 0) heldState = raw;
}

TerminalWrite::TerminalWrite() {
  writing = 1;
}

TerminalWrite::~TerminalWrite() {
  writing = 0;
  runDeferredStop();
}

void emergencyRestoreTerminal() noexcept {
  const int state = heldState;
  if (state != raw && state != lent) return;
  heldState = notHeld;
  writeRestoreSequence();
  ::tcsetattr(heldFd, TCSANOW, &heldOriginal);
}
