#include "console/terminal/terminal_owner.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <string>

namespace {
using H = Holder;
using S = Sequence;
using L = LineSettings;

constexpr Handing stay(Holder holder) { return {holder, S::none, L::kept}; }

// What each event does to the terminal in each holder's hands; a row that changes nothing
// keeps the holder. Columns: take over, lend, take back, release for a report, stop,
// resume, crash, end, reclaim.
constexpr std::array<std::array<Handing, terminalEventCount>, holderCount> handings{{
    // shell: only the take-over changes it.
    {{{H::program, S::enter, L::raw}, stay(H::shell), stay(H::shell), stay(H::shell),
      stay(H::shell), stay(H::shell), stay(H::shell), stay(H::shell), stay(H::shell)}},
    // program
    {{stay(H::program), {H::lent, S::plainColours, L::found}, stay(H::program),
      {H::report, S::none, L::kept}, {H::suspended, S::restore, L::found}, stay(H::program),
      {H::shell, S::restore, L::found}, {H::shell, S::restore, L::found}, stay(H::program)}},
    // lent: a stop is the child's to give the terminal back for; the settings are its own.
    {{stay(H::lent), stay(H::lent), {H::program, S::none, L::raw}, stay(H::lent),
      stay(H::lent), stay(H::lent), {H::shell, S::restore, L::found},
      {H::shell, S::restore, L::kept}, stay(H::lent)}},
    // report: raw already, so the next source's frames need nothing sent.
    {{stay(H::report), stay(H::report), stay(H::report), stay(H::report),
      {H::suspendedInReport, S::restore, L::found}, stay(H::report),
      {H::shell, S::restore, L::found}, {H::shell, S::restore, L::found},
      {H::program, S::none, L::kept}}},
    // suspended: given back as found already; setting the found settings again from the
    // background would stop the program once more.
    {{stay(H::suspended), {H::lent, S::plainColours, L::found}, stay(H::suspended),
      {H::suspendedInReport, S::none, L::kept}, stay(H::suspended),
      {H::program, S::enter, L::raw}, {H::shell, S::none, L::kept},
      {H::shell, S::none, L::kept}, stay(H::suspended)}},
    // suspended in a report
    {{stay(H::suspendedInReport), stay(H::suspendedInReport), stay(H::suspendedInReport),
      stay(H::suspendedInReport), stay(H::suspendedInReport), {H::report, S::none, L::raw},
      {H::shell, S::none, L::kept}, {H::shell, S::none, L::kept}, {H::suspended, S::none, L::kept}}},
}};

// What the signal handlers need, made ready when the owner is made.
int ownedFd = -1;
termios found{};
termios raw{};
bool haveFound = false;
std::array<std::string_view, 4> sequenceBytes{};
volatile std::sig_atomic_t current = static_cast<int>(H::shell);
volatile std::sig_atomic_t writing = 0;

Holder now() { return static_cast<Holder>(current); }

/// SIGTSTP, SIGTTIN and SIGCONT held back in this thread while it lives.
class JobControlHeld {
 public:
  JobControlHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signalNumber : {SIGTSTP, SIGTTIN, SIGCONT}) sigaddset(&held, signalNumber);
    pthread_sigmask(SIG_BLOCK, &held, &before_);
  }
  ~JobControlHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  JobControlHeld(const JobControlHeld&) = delete;
  JobControlHeld& operator=(const JobControlHeld&) = delete;

 private:
  sigset_t before_;
};
void become(Holder holder) { current = static_cast<int>(holder); }

/// Puts `settings` (`when`: TCSANOW or TCSADRAIN); false when the host refused them. A
/// signal that ends the run cuts the wait for the output short, and the settings are set all
/// the same.
bool put(LineSettings settings, int when) noexcept {
  if (settings == L::kept || !haveFound) return true;
  int result = 0;
  do {
    result = ::tcsetattr(ownedFd, when, settings == L::raw ? &raw : &found);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

/// From a signal handler: one write of the row's bytes, then its settings at once.
void handInHandler(TerminalEvent event) noexcept {
  const Handing row = handingOf(now(), event);
  if (row == stay(now())) return;
  const std::string_view bytes = sequenceBytes[static_cast<std::size_t>(row.bytes)];
  if (event == TerminalEvent::resume) {
    if (!put(row.settings, TCSANOW)) return;
    become(row.next);
    if (!bytes.empty()) {
      const ssize_t written = ::write(ownedFd, bytes.data(), bytes.size());
      (void)written;  // the redraw that follows shows what came through
    }
    return;
  }
  become(row.next);
  if (!bytes.empty()) {
    const ssize_t written = ::write(ownedFd, bytes.data(), bytes.size());
    (void)written;  // nothing more can be done about a terminal that takes nothing
  }
  put(row.settings, TCSANOW);
}

bool suspendTerminal() noexcept {
  if (writing) return false;
  handInHandler(TerminalEvent::stop);
  return true;
}

}  // namespace

Handing handingOf(Holder holder, TerminalEvent event) {
  return handings[static_cast<std::size_t>(holder)][static_cast<std::size_t>(event)];
}

TerminalOwner::TerminalOwner(int fd, bool alternateScreen) {
  become(H::shell);
  ownedFd = fd;
  haveFound = ::tcgetattr(fd, &found) == 0;
  raw = found;
  // Raw: bytes one by one, no echo, no signals from Ctrl-C, Ctrl-Z or Ctrl-\, no flow
  // control from Ctrl-S and Ctrl-Q, no Ctrl-V or Ctrl-O, no CR/LF translation either way.
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;  // reads come only after poll() said a byte is there
  raw.c_cc[VTIME] = 0;
  sequenceBytes = {std::string_view(), "\x1b[0m",
                   alternateScreen ? alternateRestoreSequence : terminalRestoreSequence,
                   alternateScreen ? alternateScreenEnter : std::string_view()};
}

void TerminalOwner::handle(TerminalEvent event, std::string_view before) {
  const Handing row = handingOf(now(), event);
  std::string out(before);
  out += sequenceBytes[static_cast<std::size_t>(row.bytes)];
  if (!out.empty()) write(out);
  // A stop may have come at the end of the write: the settings are those of the holder now.
  const Handing settled = handingOf(now(), event);
  // A stop or a continue waits until the terminal has changed hands, and then finds the new
  // holder; a crash meanwhile still finds the holder that has the terminal and restores it.
  // SIGTTOU stays open: in the background it stops the program before the settings change.
  const JobControlHeld held;
  put(settled.settings, TCSADRAIN);
  become(settled.next);
}

void TerminalOwner::write(std::string_view bytes) {
  const TerminalWrite marking;  // a stop meanwhile waits for the last byte
  while (!bytes.empty()) {
    const ssize_t done = ::write(ownedFd, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;  // the terminal is gone; the next key read will tell
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
}

Holder TerminalOwner::holder() const {
  return now();
}

bool TerminalOwner::suspended() const {
  return now() == H::suspended || now() == H::suspendedInReport;
}

TerminalHooks terminalOwnerHooks() {
  return TerminalHooks{suspendTerminal, resumeTerminal, emergencyRestoreTerminal};
}

void resumeTerminal() noexcept {
  if (now() != H::suspended && now() != H::suspendedInReport) return;
  // In the background the terminal is the shell's: raw mode waits for the foreground. A
  // terminal that is not the controlling one has no foreground to wait for.
  const pid_t foreground = ::tcgetpgrp(ownedFd);
  if (foreground >= 0 && foreground != ::getpgrp()) return;
  handInHandler(TerminalEvent::resume);
}

TerminalWrite::TerminalWrite() {
  writing = 1;
}

TerminalWrite::~TerminalWrite() {
  writing = 0;
  runDeferredStop();
}

void emergencyRestoreTerminal() noexcept {
  handInHandler(TerminalEvent::crash);
}
