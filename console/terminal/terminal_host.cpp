#include "console/terminal/terminal_host.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>

#include "signals/signal_table.h"

namespace {
/// The locale's character set (the program set the locale from the environment).
std::string_view localeCodeset() {
  return nl_langinfo(CODESET);
}

bool localeIsUtf8() {
  return localeCodeset() == "UTF-8";
}

/// The window size, or 80 by 25 when the terminal does not say.
TerminalSize windowSize(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return {Screen::rows, Screen::columns};
  }
  return {size.ws_row, size.ws_col};
}

int millisecondsUntil(std::optional<TerminalHost::Clock::time_point> until) {
  if (!until) return -1;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(*until - TerminalHost::Clock::now());
  return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}
}  // namespace

TerminalHost::TerminalHost(int fd, bool ownsFd, bool alternateScreen)
    : fd_(fd),
      ownsFd_(ownsFd),
      owner_(fd, alternateScreen),
      decoder_(std::getenv("TERM"), localeCodeset()),
      renderer_(colourModeFromEnvironment(), localeIsUtf8() ? GlyphSet::utf8 : GlyphSet::ascii,
                HostEncoding::ofLocale()) {
  installSignalTable(terminalOwnerHooks());
  owner_.handle(TerminalEvent::takeOver);
  applyWindowSize();
}

TerminalHost::~TerminalHost() {
  restore();
}

void TerminalHost::applyWindowSize() {
  const TerminalSize size = windowSize(fd_);
  if (size.rows < Screen::rows || size.columns < Screen::columns) renderer_.resize(size);
}

void TerminalHost::serviceSignals() {
  checkTermination();
  for (int n = takeInterrupts(); n > 0 && owner_.traits().takesInterrupts; --n) {
    keys_.push_back(Key::ctrlBreak());
  }
  if (std::exchange(suspendTyped_, false)) stopBySuspendKey();  // continued: drawn afresh
  serviceRedraw();
}

void TerminalHost::serviceRedraw() {
  if (takeRedraw()) redrawPending_ = true;
  if (!redrawPending_) return;
  resumeTerminal();  // continued in the background, now in the foreground
  if (owner_.suspended()) return;
  redrawPending_ = false;
  renderer_.resize(windowSize(fd_));
  if (!lastScreen_ || owner_.traits().showsReport) return;
  renderer_.forget(*lastScreen_, TerminalShows::unknown);
  if (owner_.traits().mayDraw) draw(*lastScreen_, 0);
}

void TerminalHost::present(const Screen& screen, Urgency urgency) {
  if (!owner_.traits().keepsFrames) return;
  serviceRedraw();  // no end request from here: the last frames of an ending run are drawn
  if (owner_.suspended()) {
    lastScreen_ = screen;  // the terminal is the shell's until the program is in the foreground
    return;
  }
  const Clock::time_point now = Clock::now();
  if (urgency == Urgency::whenDue && now - lastFrame_ < frameInterval) return;
  // However many bells rang since the last frame, this frame rings one.
  draw(screen, static_cast<int>(screen.bellCount() - bellsShown_));
  bellsShown_ = screen.bellCount();
  lastFrame_ = now;
  if (urgency == Urgency::now) readNext_ = true;
}

bool TerminalHost::frameDue() const {
  if (!owner_.traits().mayDraw || redrawPending_) return true;
  return Clock::now() - lastFrame_ >= frameInterval;
}

void TerminalHost::draw(const Screen& screen, int bells) {
  std::string out;
  renderer_.frame(screen, bells, out);
  writeAll(out);
  lastScreen_ = screen;
}

void TerminalHost::writeAll(std::string_view bytes) {
  owner_.write(bytes);
}

bool TerminalHost::readAvailable() {
  char buffer[4096];
  pollfd p{fd_, POLLIN, 0};
  bool whole = true;
  while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) {
      whole = errno != EINTR;
      break;
    }
    if (got <= 0) throw TerminationRequest(SIGHUP);  // end of input: the terminal is gone
    decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(got)), Clock::now());
    if (static_cast<std::size_t>(got) < sizeof buffer) break;
  }
  lastRead_ = Clock::now();
  collect();
  return whole && !suspendTyped_;
}

void TerminalHost::collect() {
  while (auto input = decoder_.next(Clock::now())) {
    if (const Key* key = std::get_if<Key>(&*input)) {
      // Ctrl-Z suspends as it would in the terminal's own mode, where the program has job
      // control; the keys after it wait until it goes on.
      if (*key == Key::character(keycodes::ctrl('Z')) && suspendKeyStops(fd_)) {
        suspendTyped_ = true;
        continue;
      }
      keys_.push_back(*key);
    } else {
      reportedPosition_ = std::get<CellPosition>(*input);
    }
  }
}

bool TerminalHost::waitReadable(std::optional<Clock::time_point> until) {
  // The signals that end or break the run are blocked but while ppoll sleeps, so that one
  // that comes after the caller looked at the signals is not slept through (a SIGTERM at a
  // question would wait for the next key).
  pollfd p{fd_, POLLIN, 0};
  const int milliseconds = millisecondsUntil(until);
  const timespec timeout{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  const int ready =
      pollUnlessEnded(p, milliseconds < 0 ? nullptr : &timeout, signalEndingFileWait);
  if (ready <= 0) return false;  // EINTR, or a signal already there: the caller looks at it
  // Hang-up or error without data: the terminal is gone, as if SIGHUP had come.
  if (!(p.revents & POLLIN)) throw TerminationRequest(SIGHUP);
  return true;
}

std::optional<Key> TerminalHost::pollKey() {
  serviceSignals();
  if (readNext_ || Clock::now() - lastRead_ >= std::chrono::milliseconds(1)) {
    readNext_ = false;
    readAvailable();
  } else {
    collect();  // an Esc whose wait has run out
  }
  if (keys_.empty()) settleHeldEscape();
  // Keys typed while the window is too small wait until the screen can be seen.
  if (keys_.empty() || !renderer_.windowFits()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void TerminalHost::settleHeldEscape() {
  // An Esc typed before this poll is held for the rest of its escape wait, as it may begin
  // a longer key: the poll waits that out once for each Esc, so that the Esc is its key.
  const auto since = decoder_.escapeHeldSince();
  if (!since || since == settledEscape_) return;
  settledEscape_ = since;
  const Clock::time_point until = *decoder_.deadline();
  while (keys_.empty() && Clock::now() < until) {
    serviceSignals();
    if (waitReadable(until)) readAvailable();
  }
  collect();
}

Key TerminalHost::waitKey() {
  for (;;) {
    serviceSignals();
    // A signal during the read (a stop in the background, then fg) is looked at first.
    if (!readAvailable()) continue;
    // While the window is too small nobody sees the question: its keys wait for a new size.
    if (!keys_.empty() && renderer_.windowFits()) break;
    waitReadable(decoder_.deadline());
  }
  readNext_ = true;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void TerminalHost::discardKeys() {
  serviceSignals();
  readAvailable();
  // Bytes that may still begin a longer key were typed before now all the same: take them
  // as the keys they hold, as if their wait had run out, and drop them with the rest.
  if (const auto deadline = decoder_.deadline()) {
    while (auto input = decoder_.next(*deadline)) {
      if (const auto* position = std::get_if<CellPosition>(&*input)) reportedPosition_ = *position;
    }
  }
  keys_.clear();
  readNext_ = true;
}

std::optional<CellPosition> TerminalHost::cursorPosition() {
  // Given back, the terminal is the shell's: its answer would go to whatever reads it.
  if (!owner_.traits().programs) return std::nullopt;
  reportedPosition_.reset();
  decoder_.expectPositionReport();
  writeAll("\x1b[6n");  // DSR: report the cursor position (answer ESC [ row ; column R)
  const Clock::time_point until = Clock::now() + positionTimeout;
  while (!reportedPosition_ && Clock::now() < until) {
    serviceSignals();
    if (waitReadable(until)) readAvailable();
  }
  readNext_ = true;
  return std::exchange(reportedPosition_, std::nullopt);
}

void TerminalHost::handOver(const Screen& screen) {
  present(screen, Urgency::now);
  owner_.handle(TerminalEvent::lend);
}

void TerminalHost::takeBack() {
  if (!owner_.takes(TerminalEvent::takeBack)) return;
  owner_.handle(TerminalEvent::takeBack);
  takeInterrupts();  // a Ctrl-C typed for the child was the child's
  if (lastScreen_) renderer_.forget(*lastScreen_, TerminalShows::childOutput);
  readNext_ = true;
}

void TerminalHost::releaseForReport(const Screen& screen) {
  if (!owner_.takes(TerminalEvent::releaseForReport)) return;
  present(screen, Urgency::now);
  std::string out;
  renderer_.release(screen, out);
  owner_.handle(TerminalEvent::releaseForReport, out);
}

void TerminalHost::reclaim(const Screen& screen) {
  // After a report, or after one stopped in the background: then the next source's frames
  // wait for the foreground, as a stop's do.
  if (!owner_.takes(TerminalEvent::reclaim)) return;
  owner_.handle(TerminalEvent::reclaim);
  // The report's text is foreign to the shadow: the next frame draws everything afresh.
  renderer_.forget(screen, TerminalShows::unknown);
  readNext_ = true;
}

void TerminalHost::beforeClear(const Screen& /*screen*/) {
  renderer_.clearComing();
}

void TerminalHost::restore() {
  if (!owner_.takes(TerminalEvent::end)) return;
  std::string out;
  if (lastScreen_ && owner_.traits().mayDraw) renderer_.release(*lastScreen_, out);
  owner_.handle(TerminalEvent::end, out);
  restoreDefaultSignals();
  if (ownsFd_) ::close(fd_);
}

std::unique_ptr<TerminalHost> openTerminalHost(bool alternateScreen) {
  const int mode = ::fcntl(STDOUT_FILENO, F_GETFL);
  if (::isatty(STDOUT_FILENO) && mode >= 0 && (mode & O_ACCMODE) == O_RDWR) {
    return std::make_unique<TerminalHost>(STDOUT_FILENO, false, alternateScreen);
  }
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::make_unique<TerminalHost>(fd, true, alternateScreen);
}
