#include "console/terminal/raw_mode.h"

#include <unistd.h>

#include <csignal>

namespace {
// What a signal handler needs to restore the terminal, set up before raw mode is entered.
int emergencyFd = -1;
termios emergencyOriginal{};
volatile std::sig_atomic_t emergencyArmed = 0;
}  // namespace

RawMode::RawMode(int fd) : fd_(fd) {
  haveOriginal_ = ::tcgetattr(fd_, &original_) == 0;
}

bool RawMode::enter() {
  if (!haveOriginal_) return false;
  termios raw = original_;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;  // reads come only after poll() said a byte is there
  raw.c_cc[VTIME] = 0;
  emergencyArmed = 0;
  emergencyFd = fd_;
  emergencyOriginal = original_;
  if (::tcsetattr(fd_, TCSADRAIN, &raw) != 0) return false;
  emergencyArmed = 1;
  raw_ = true;
  return true;
}

void RawMode::leave() {
  if (!raw_) return;
  emergencyArmed = 0;
  ::tcsetattr(fd_, TCSADRAIN, &original_);
  raw_ = false;
}

void emergencyRestoreTerminal() noexcept {
  if (!emergencyArmed) return;
  emergencyArmed = 0;
  const ssize_t written =
      ::write(emergencyFd, terminalRestoreSequence.data(), terminalRestoreSequence.size());
  (void)written;  // nothing more can be done about a terminal that takes nothing
  ::tcsetattr(emergencyFd, TCSANOW, &emergencyOriginal);
}
