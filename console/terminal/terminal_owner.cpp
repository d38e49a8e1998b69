#include "console/terminal/terminal_owner.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <string>

namespace {
using H = Holder;
using E = TerminalEvent;
using S = Sequence;
using L = LineSettings;

// What each holder lets the program do, and the bytes it sends when the terminal crosses
// between the program's side and the given-back side. Columns: the program's side, may draw,
// keeps frames, takes interrupts, given back, shows a report, entry, exit.
constexpr std::array<HolderTraits, holderCount> holderTraits{{
    {false, false, false, true, false, false, S::none, S::none},  // shell
    // program: the alternate screen is entered again whenever it comes back.
    {true, true, true, true, false, false, S::enter, S::restore},
    // lent: a child writes in the terminal's own colours.
    {true, false, false, false, false, false, S::plainColours, S::restore},
    // report: its text stays on the screen it was written on, so a continue enters nothing.
    {true, false, false, true, false, true, S::none, S::restore},
    {false, false, true, true, true, false, S::none, S::none},   // suspended
    {false, false, false, true, true, false, S::none, S::none},  // suspended in a report
}};

/// One row of the table: what `event` does when `from` has the terminal.
struct Row {
  Holder from;
  TerminalEvent event;
  Handing handing;
};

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

// Every holder and event that does something; the rest keep the holder, send nothing and
// put nothing. The bytes of a change of side come from the holders; a row's own are sent
// between them.
constexpr Row rows[] = {
    // shell: only the take-over changes it.
    {H::shell, E::takeOver, {H::program, L::raw}},
    {H::program, E::lend, {H::lent, L::found, S::plainColours}},
    {H::program, E::releaseForReport, {H::report, L::kept}},
    {H::program, E::stop, {H::suspended, L::found}},
    {H::program, E::crash, {H::shell, L::found}},
    {H::program, E::end, {H::shell, L::found}},
    // lent: a stop is the child's to give the terminal back for; the settings are its own.
    {H::lent, E::takeBack, {H::program, L::raw}},
    {H::lent, E::crash, {H::shell, L::found}},
    {H::lent, E::end, {H::shell, L::kept}},
    // report: raw already, so the next source's frames need nothing sent.
    {H::report, E::stop, {H::suspendedInReport, L::found}},
    {H::report, E::crash, {H::shell, L::found}},
    {H::report, E::end, {H::shell, L::found}},
    {H::report, E::reclaim, {H::program, L::kept}},
    // suspended: given back as found already; setting the found settings again from the
    // background would stop the program once more.
    {H::suspended, E::lend, {H::lent, L::found}},
    {H::suspended, E::releaseForReport, {H::suspendedInReport, L::kept}},
    {H::suspended, E::resume, {H::program, L::raw}},
    {H::suspended, E::crash, {H::shell, L::kept}},
    {H::suspended, E::end, {H::shell, L::kept}},
    {H::suspendedInReport, E::resume, {H::report, L::raw}},
    {H::suspendedInReport, E::crash, {H::shell, L::kept}},
    {H::suspendedInReport, E::end, {H::shell, L::kept}},
    {H::suspendedInReport, E::reclaim, {H::suspended, L::kept}},
};

/// The row of `event` in `from`'s hands, or nullptr.
constexpr const Row* rowOf(Holder from, TerminalEvent event) noexcept {
  for (const Row& row : rows) {
    if (row.from == from && row.event == event) return &row;
  }
  return nullptr;
}

// The owner the signal handlers feed; lock-free, so that a handler may read it.
std::atomic<TerminalOwner*> handlersOwner{nullptr};
static_assert(std::atomic<TerminalOwner*>::is_always_lock_free);

void writeInHandler(int fd, std::string_view bytes) noexcept {
  if (bytes.empty()) return;
  const ssize_t written = ::write(fd, bytes.data(), bytes.size());
  (void)written;  // nothing more can be done here; a redraw shows what came through
}

bool suspendTerminal(int signalNumber) noexcept {
  TerminalOwner* owner = handlersOwner.load();
  return owner == nullptr || owner->suspendUnlessWriting(signalNumber);
}

}  // namespace

const HolderTraits& traitsOf(Holder holder) {
  return holderTraits[static_cast<std::size_t>(holder)];
}

Handing handingOf(Holder holder, TerminalEvent event) {
  const Row* row = rowOf(holder, event);
  return row ? row->handing : Handing{holder, L::kept};
}

bool takes(Holder holder, TerminalEvent event) {
  return rowOf(holder, event) != nullptr;
}

TerminalOwner::TerminalOwner(int fd, bool alternateScreen) : fd_(fd) {
  haveFound_ = ::tcgetattr(fd, &found_) == 0;
  raw_ = found_;
  // Raw: bytes one by one, no echo, no signals from Ctrl-C, Ctrl-Z or Ctrl-\, no flow
  // control from Ctrl-S and Ctrl-Q, no Ctrl-V or Ctrl-O, no CR/LF translation either way.
  raw_.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  raw_.c_oflag &= ~OPOST;
  raw_.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw_.c_cflag &= ~(CSIZE | PARENB);
  raw_.c_cflag |= CS8;
  raw_.c_cc[VMIN] = 1;  // reads come only after poll() said a byte is there
  raw_.c_cc[VTIME] = 0;
  sequenceBytes_ = {std::string_view(), sequences::sgrReset,
                    alternateScreen ? alternateRestoreSequence : terminalRestoreSequence,
                    alternateScreen ? alternateScreenEnter : std::string_view()};
  handlersOwner.store(this);
}

TerminalOwner::~TerminalOwner() {
  handle(TerminalEvent::end);
  TerminalOwner* self = this;
  handlersOwner.compare_exchange_strong(self, nullptr);
}

std::array<std::string_view, 3> TerminalOwner::bytesOf(Holder from,
                                                       const Handing& row) const noexcept {
  const HolderTraits& before = traitsOf(from);
  const HolderTraits& after = traitsOf(row.next);
  const auto bytes = [this](Sequence s) { return sequenceBytes_[static_cast<std::size_t>(s)]; };
  const bool leaves = before.programs && !after.programs;
  const bool comesBack = !before.programs && after.programs;
  return {leaves ? bytes(before.exit) : std::string_view(), bytes(row.bytes),
          comesBack ? bytes(after.entry) : std::string_view()};
}

/// A signal that ends the run cuts the wait for the output short, and the settings are set
/// all the same.
bool TerminalOwner::put(LineSettings settings, int when) const noexcept {
  if (settings == L::kept || !haveFound_) return true;
  int result = 0;
  do {
    result = ::tcsetattr(fd_, when, settings == L::raw ? &raw_ : &found_);
  } while (result != 0 && errno == EINTR);
  return result == 0;
}

/// From a signal handler: the change's bytes written, then its settings put at once; on a
/// resume the settings first, as the bytes are for a terminal the program has again.
void TerminalOwner::handInHandler(TerminalEvent event) noexcept {
  const Holder from = now();
  const Row* found = rowOf(from, event);
  if (found == nullptr) return;
  const Handing row = found->handing;
  const std::array<std::string_view, 3> bytes = bytesOf(from, row);
  if (event == TerminalEvent::resume) {
    if (!put(row.settings, TCSANOW)) return;
    become(row.next);
    for (const std::string_view part : bytes) writeInHandler(fd_, part);
    return;
  }
  become(row.next);
  for (const std::string_view part : bytes) writeInHandler(fd_, part);
  put(row.settings, TCSANOW);
}

bool TerminalOwner::suspendUnlessWriting(int signalNumber) noexcept {
  if (writing_) {
    deferredStop_ = signalNumber;
    return false;
  }
  handInHandler(TerminalEvent::stop);
  return true;
}

void TerminalOwner::resumeInForeground() noexcept {
  if (!suspended()) return;
  // In the background the terminal is the shell's: raw mode waits for the foreground. A
  // terminal that is not the controlling one has no foreground to wait for.
  const pid_t foreground = ::tcgetpgrp(fd_);
  if (foreground >= 0 && foreground != ::getpgrp()) return;
  handInHandler(TerminalEvent::resume);
}

void TerminalOwner::handle(TerminalEvent event, std::string_view before) {
  const Handing row = handingOf(now(), event);
  std::string out(before);
  for (const std::string_view part : bytesOf(now(), row)) out += part;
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
  writing_ = 1;  // a stop meanwhile waits for the last byte
  while (!bytes.empty()) {
    const ssize_t done = ::write(fd_, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) break;  // the terminal is gone; the next key read will tell
    bytes.remove_prefix(static_cast<std::size_t>(done));
  }
  writing_ = 0;
  // A stop that came meanwhile: now, after the write.
  if (const int signalNumber = deferredStop_; signalNumber != 0) {
    deferredStop_ = 0;
    ::raise(signalNumber);
  }
}

TerminalHooks terminalOwnerHooks() {
  return TerminalHooks{suspendTerminal, resumeTerminal, emergencyRestoreTerminal};
}

void resumeTerminal() noexcept {
  if (TerminalOwner* owner = handlersOwner.load()) owner->resumeInForeground();
}

void emergencyRestoreTerminal() noexcept {
  if (TerminalOwner* owner = handlersOwner.load()) owner->handInHandler(TerminalEvent::crash);
}
