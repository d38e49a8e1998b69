// The pseudo-terminal session: start-up of the program, the reader thread that feeds the
// emulator, the waits, and the reading of the emulated screen.
#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <vterm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

// Runs a program on a pseudo-terminal and feeds its output to a libvterm emulator, so that tests
// can type keys, wait for a screen state and inspect cells, cursor and bells. start() opens the
// terminal, sets up the emulator, forks the program and last of all starts the thread that runs
// pump(). That thread takes mutex_, passes new bytes to the emulator, raises version_ and wakes
// the waits, which test their condition again. mutex_ guards the emulator and recorded output,
// while writeMutex_ keeps writes to the master whole. Emulator replies take writeMutex_ with
// mutex_ already held, so the two must not be taken in the opposite order.
extern char** environ;

namespace e2e {

std::string vuzovirazBinary() {
  return VUZOVIRAZ_BINARY;
}
std::string probeProgram(std::string_view name) {
  return std::string(PROBE_DIR "/") += name;
}
std::filesystem::path sourceFile(std::string_view relative) {
  return std::filesystem::path(SOURCE_DIR) / relative;
}

namespace {

// Call it straight after the failing call, because the reason is read from errno.
[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

/// Writes all of `bytes` to `fd`, waiting while the terminal's input queue is full.
void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // The master is non-blocking, so a write may accept only part of the bytes; the rest stays in
    // the view for the next round.
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      fail("writing to the pseudo-terminal");
    }
  }
}

TerminalMode modeOf(int fd) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) fail("tcgetattr");
  return TerminalMode{t.c_iflag, t.c_oflag, t.c_cflag, t.c_lflag,
                      std::vector<cc_t>(std::begin(t.c_cc), std::end(t.c_cc))};
}

// The lead byte carries the length and top bits, and each further byte carries six bits. For
// example 0x20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string glyphOf(const VTermScreenCell& c) {
  // An erased cell holds no character; a space in its place keeps the following text in its
  // column.
  if (c.chars[0] == 0) return " ";
  std::string glyph;
  // A cell may hold a base character followed by combining ones, so the glyph can consist of
  // several code points.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) {
    if (c.chars[i] == static_cast<std::uint32_t>(-1)) return "";  // right half of a wide glyph
    appendUtf8(glyph, c.chars[i]);
  }
  return glyph;
}

CellColour colourOf(const VTermColor& colour) {
  // Defaults are tested first, since libvterm marks them with a flag on top of an ordinary indexed
  // or RGB colour.
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return {};
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    return CellColour{CellColour::Kind::indexed, colour.indexed.idx, 0, 0, 0};
  }
  return CellColour{CellColour::Kind::rgb, -1, colour.rgb.red, colour.rgb.green, colour.rgb.blue};
}

/// The environment of the child: the test's own, less `unset`, plus `environment`.
std::vector<std::string> childEnvironment(const PtyOptions& options) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    // An entry without '=' counts as a name in full, because substr then receives npos as its
    // length.
    const std::string name(variable.substr(0, variable.find('=')));
    const bool removed =
        std::find(options.unset.begin(), options.unset.end(), name) != options.unset.end();
    // Inherited variables that `environment` sets are left out here, so the child never sees both
    // the old and the new value.
    if (!removed && !options.environment.contains(name)) result.emplace_back(variable);
  }
  // These are added regardless of `unset`, so a name given in both ends up set.
  for (const auto& [name, value] : options.environment) result.push_back(name + "=" + value);
  return result;
}

// The pointers refer to the strings' own buffers: `strings` must outlive the result and stay
// unmodified. The closing null is the end mark execve needs.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

/// Between fork and exec: only async-signal-safe calls. Makes the slave the controlling
/// terminal and standard streams of a new session, then runs the program.
[[noreturn]] void becomeProgram(int slave, int errorPipe, const char* directory, char** argv,
                                char** envp) {
  ::setsid();
  ::ioctl(slave, TIOCSCTTY, 0);
  // The copies made by dup2 lack the close-on-exec flag, so they survive the exec while the
  // original slave descriptor is closed by it.
  for (int fd = 0; fd <= 2; ++fd) ::dup2(slave, fd);
  // This returns only if the directory change or the exec failed, with errno telling why; the
  // number goes to the parent through the pipe.
  execAsChild(directory, argv, envp);
  const int error = errno;
  [[maybe_unused]] const ssize_t n = ::write(errorPipe, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

// Returns only on failure, leaving the reason in errno. The program is not searched for in PATH,
// and a relative path is resolved after the change of directory.
void execAsChild(const char* directory, char** argv, char** envp) {
  // A blocked-signal mask is inherited across exec, so it is emptied for the program to receive
  // its signals.
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // Ignored signals stay ignored across exec; the defaults are restored so that, for example, an
  // interrupt key works whatever the test runner had set.
  for (const int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU}) {
    ::signal(sig, SIG_DFL);
  }
  // An empty directory means staying in the current one. If chdir fails, the program is not run at
  // all.
  if (directory[0] == '\0' || ::chdir(directory) == 0) ::execve(argv[0], argv, envp);
}

// The two numberings swap the red and blue bits, while bit 3, the bright one, keeps its place. For
// example 12 has low bits 4, which map to 1, and adding 8 gives 9. Bits above the low four are
// dropped.
int ansiIndex(int cga) {
  static constexpr std::array<int, 8> ansiOfCga{0, 4, 2, 6, 1, 5, 3, 7};
  const int colour = cga & 15;
  return ansiOfCga[colour & 7] + (colour & 8);
}

// Bold lifts the eight dark colours to their bright partners, so bold 1 is shown as 9, while 9
// stays 9. Default and RGB colours have no index and give -1.
int Cell::shownIndex() const {
  if (foreground.kind != CellColour::Kind::indexed) return -1;
  const int index = foreground.index;
  return bold && index < 8 ? index + 8 : index;
}

std::ostream& operator<<(std::ostream& out, const TerminalMode& mode) {
  out << std::hex << "{iflag 0x" << mode.input << ", oflag 0x" << mode.output << ", cflag 0x"
      << mode.control << ", lflag 0x" << mode.local << ", cc";
  // The cast prints a number; a cc_t is an unsigned char and would otherwise come out as a raw
  // character.
  for (const cc_t c : mode.controlCharacters) out << ' ' << static_cast<int>(c);
  return out << std::dec << '}';
}

/// The emulator's callbacks, with access to the session they report to.
struct TerminalCallbacks {
  // libvterm calls this from within vterm_input_write, where readAvailable() runs under mutex_, so
  // the counter needs no lock of its own. Replies are counted even when they are not sent.
  static void output(const char* bytes, std::size_t length, void* user) {
    auto& session = *static_cast<PtySession*>(user);
    session.answerBytes_ += length;
    if (!session.answerQueries_) return;
    // Keeps a reply from being mixed into bytes that type() is sending from the test's thread.
    std::lock_guard lock(session.writeMutex_);
    writeAll(session.master_, std::string_view(bytes, length));
  }
  // Stores the cursor properties that cursor() later reads; during input both sides hold mutex_.
  // Returning 1 tells libvterm the property was handled.
  static int termProp(VTermProp prop, VTermValue* value, void* user) {
    auto& session = *static_cast<PtySession*>(user);
    switch (prop) {
      case VTERM_PROP_CURSORVISIBLE:
        session.cursorVisible_ = value->boolean;
        break;
      case VTERM_PROP_CURSORBLINK:
        session.cursorBlinking_ = value->boolean;
        break;
      case VTERM_PROP_CURSORSHAPE:
        session.cursorShape_ = shapeOf(value->number);
        break;
      default:
        break;
    }
    return 1;
  }
  static int bell(void* user) {
    ++static_cast<PtySession*>(user)->bells_;
    return 1;
  }
  static CursorShape shapeOf(int number) {
    if (number == VTERM_PROP_CURSORSHAPE_UNDERLINE) return CursorShape::underline;
    if (number == VTERM_PROP_CURSORSHAPE_BAR_LEFT) return CursorShape::barLeft;
    return CursorShape::block;
  }
  // libvterm keeps the pointer to this table, hence static storage. Damage and movement are not
  // tracked, because the screen is read from the emulator on demand.
  static constexpr VTermScreenCallbacks screen{
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = termProp,
      .bell = bell,
      .resize = nullptr,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };
};

PtySession::PtySession(PtyOptions options)
    : rows_(options.rows), columns_(options.columns), answerQueries_(options.answerQueries) {
  // A destructor does not run for an object whose constructor threw, so whatever start() had
  // acquired is released here.
  try {
    start(options);
  } catch (...) {
    release();
    throw;
  }
}

void PtySession::start(const PtyOptions& options) {
  // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process itself.
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) fail("posix_openpt");
  std::array<char, 128> name{};
  if (::ptsname_r(master_, name.data(), name.size()) != 0) fail("ptsname_r");
  // The slave stays open in this process for the whole session: terminalMode() queries it, and the
  // master does not see a hang-up when the program exits.
  slave_ = ::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) fail("opening the pseudo-terminal");
  const winsize size{static_cast<unsigned short>(rows_), static_cast<unsigned short>(columns_), 0,
                     0};
  // Set before the fork, so the program finds the right size at its first query.
  if (::ioctl(master_, TIOCSWINSZ, &size) != 0) fail("TIOCSWINSZ");
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Recorded before the program exists and can change anything.
  initialMode_ = modeOf(slave_);

  vterm_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vterm_, options.utf8 ? 1 : 0);
  vterm_output_set_callback(vterm_, TerminalCallbacks::output, this);
  screen_ = vterm_obtain_screen(vterm_);
  // The callbacks are in place before the reset below, so the properties that the reset reports
  // reach the session.
  vterm_screen_set_callbacks(screen_, &TerminalCallbacks::screen, this);
  vterm_screen_enable_altscreen(screen_, 1);  // as xterm: what is drawn there goes with it
  vterm_screen_reset(screen_, 1);

  // Everything that allocates memory is prepared before the fork, since the child may only make
  // async-signal-safe calls.
  std::vector<std::string> argv{options.program};
  argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> envp = childEnvironment(options);
  std::vector<char*> argvPointers = pointersTo(argv);
  std::vector<char*> envpPointers = pointersTo(envp);
  const std::string directory = options.workingDirectory.string();

  std::array<int, 2> errorPipe{};
  // The pipe reports a failed exec. Being close-on-exec, its write end vanishes when exec succeeds
  // and the parent reads zero bytes; on failure the parent reads the child's errno.
  if (::pipe2(errorPipe.data(), O_CLOEXEC) != 0) fail("pipe2");
  child_ = ::fork();
  if (child_ < 0) fail("fork");
  if (child_ == 0) {
    becomeProgram(slave_, errorPipe[1], directory.c_str(), argvPointers.data(),
                  envpPointers.data());
  }
  ::close(errorPipe[1]);
  // The parent's own write end has to be closed by now, or the read below would never see the end
  // of the pipe.
  int error = 0;
  const ssize_t n = ::read(errorPipe[0], &error, sizeof error);
  ::close(errorPipe[0]);
  if (n == sizeof error) {
    ::waitpid(child_, nullptr, 0);
    // The child is already reaped, so release() must not signal or wait for this number.
    child_ = -1;
    errno = error;
    fail("starting " + options.program);
  }
  // Started last, because the thread uses the master and the emulator without checking that they
  // exist.
  reader_ = std::thread([this] { pump(); });
}

PtySession::~PtySession() {
  release();
}

// The order matters: the program is killed first, then the thread is joined, and only then are the
// emulator and descriptors it uses given up.
void PtySession::release() {
  // The negative number signals the whole process group, which setsid() in the child named after
  // its pid. Once exitStatus_ is set the child has been reaped and its pid may belong to another
  // process.
  if (child_ > 0 && !exitStatus_) {
    ::kill(-child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  stopping_ = true;
  if (reader_.joinable()) reader_.join();
  if (vterm_ != nullptr) vterm_free(vterm_);
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

void PtySession::pump() {
  while (!stopping_) {
    pollfd p{master_, POLLIN, 0};
    // The 50 ms limit lets the loop notice stopping_ when the program is silent.
    if (::poll(&p, 1, 50) > 0 && (p.revents & POLLIN) != 0) {
      std::lock_guard lock(mutex_);
      readAvailable();
    }
  }
}

// The caller must hold mutex_. Reads until the non-blocking master has nothing more, and tells
// whether anything arrived.
bool PtySession::readAvailable() {
  std::array<char, 4096> buffer{};
  bool any = false;
  for (;;) {
    const ssize_t n = ::read(master_, buffer.data(), buffer.size());
    if (n <= 0) break;
    const std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
    output_ += chunk;
    vterm_input_write(vterm_, chunk.data(), chunk.size());
    any = true;
  }
  if (any) {
    // One batch counts as one change, however many chunks it took; waitFor() compares version_ to
    // learn of it.
    lastOutput_ = Clock::now();
    ++version_;
    changed_.notify_all();
  }
  return any;
}

void PtySession::drain() {
  // The kernel hands the program's last output to the master side a little later.
  pollfd p{master_, POLLIN, 0};
  // Ends after 50 ms without an event, or when a wake-up brings no bytes, as when the reader
  // thread took them first.
  while (::poll(&p, 1, 50) > 0) {
    std::lock_guard lock(mutex_);
    if (!readAvailable()) break;
  }
}

void PtySession::type(std::string_view bytes) {
  std::lock_guard lock(writeMutex_);
  writeAll(master_, bytes);
}

void PtySession::typeAlone(std::string_view key) {
  type(key);
  // The pause separates this key from whatever is typed next.
  std::this_thread::sleep_for(keyGap);
}

void PtySession::waitFor(std::string_view what, const std::function<bool()>& condition,
                         milliseconds timeout, std::source_location where) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    std::uint64_t seen = 0;
    {
      std::lock_guard lock(mutex_);
      // The version is noted before the condition is tested. Output that arrives between the test
      // and the wait makes version_ differ, so the wait returns at once and no change is missed.
      seen = version_;
    }
    // Tested without the lock, because conditions call accessors such as rowText() that take
    // mutex_ themselves.
    if (condition()) return;
    std::unique_lock lock(mutex_);
    if (!changed_.wait_until(lock, deadline, [&] { return version_ != seen; })) {
      // Both the last test and timedOut() lock mutex_, so it has to be free here.
      lock.unlock();
      if (condition()) return;
      timedOut(what, timeout, where);
    }
  }
}

void PtySession::waitForText(std::string_view text, milliseconds timeout,
                             std::source_location where) {
  // The text has to lie within one row; a match is not sought across row ends.
  waitFor(
      "the text \"" + std::string(text) + "\"", [&] { return screenContains(text); }, timeout,
      where);
}

void PtySession::waitForRow(int row, std::string_view text, milliseconds timeout,
                            std::source_location where) {
  // The whole row must match, and rowText() strips trailing blanks, so a text that ends in a space
  // never does.
  waitFor(
      "row " + std::to_string(row) + " to read \"" + std::string(text) + "\"",
      [&] { return rowText(row) == text; }, timeout, where);
}

void PtySession::waitForCursor(int row, int column, milliseconds timeout,
                               std::source_location where) {
  waitFor(
      "the cursor at row " + std::to_string(row) + ", column " + std::to_string(column),
      [&] {
        const CursorState c = cursor();
        return c.row == row && c.column == column;
      },
      timeout, where);
}

void PtySession::waitForQuiet(milliseconds quiet, milliseconds timeout,
                              std::source_location where) {
  const Clock::time_point deadline = Clock::now() + timeout;
  std::unique_lock lock(mutex_);
  for (;;) {
    // Every new batch of output moves this point. Silence before the call counts too, so the wait
    // may return immediately.
    const Clock::time_point calm = lastOutput_ + quiet;
    if (Clock::now() >= calm) return;
    // Gives up as soon as the pause can no longer fit. With output at 950 ms, a quiet time of 100
    // ms and a limit of 1000 ms, calm would come at 1050 ms.
    if (calm > deadline) break;
    changed_.wait_until(lock, calm);
  }
  lock.unlock();
  timedOut("a pause of " + std::to_string(quiet.count()) + " ms in the output", timeout, where);
}

bool PtySession::running() {
  // A reaped child must not be waited for again, so the stored status answers from then on.
  if (exitStatus_) return false;
  int status = 0;
  if (::waitpid(child_, &status, WNOHANG) != child_) return true;
  // Death by a signal is reported the way shells do: signal 9 gives 137.
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return false;
}

int PtySession::waitForExit(milliseconds timeout, std::source_location where) {
  const Clock::time_point deadline = Clock::now() + timeout;
  while (running()) {
    if (Clock::now() >= deadline) timedOut("the program to end", timeout, where);
    std::this_thread::sleep_for(milliseconds{5});
  }
  // The exit can be noticed before the last output has been read, so the rest is fetched before
  // the caller looks at the screen.
  drain();
  return *exitStatus_;
}

void PtySession::timedOut(std::string_view what, milliseconds timeout,
                          const std::source_location& where) const {
  std::ostringstream message;
  // cursor() locks mutex_ itself, so it is called before the lock below; callers must not hold
  // mutex_ either.
  const CursorState c = cursor();
  message << where.file_name() << ':' << where.line() << ": timed out after " << timeout.count()
          << " ms waiting for " << what << "\nscreen (cursor at row " << c.row << ", column "
          << c.column << (c.visible ? ", shown" : ", hidden") << "):\n";
  std::lock_guard lock(mutex_);
  for (int row = 1; row <= rows_; ++row) {
    message << (row < 10 ? " " : "") << row << " |" << rowTextLocked(row) << "\n";
  }
  throw WaitTimeout(message.str());
}

void PtySession::resize(int rows, int columns) {
  {
    // The emulator changes size before the kernel tells the program, so what the program redraws
    // in response meets a grid of the new size.
    std::lock_guard lock(mutex_);
    vterm_set_size(vterm_, rows, columns);
    rows_ = rows;
    columns_ = columns;
  }
  const winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0,
                     0};
  if (::ioctl(master_, TIOCSWINSZ, &size) != 0) fail("TIOCSWINSZ");
}

// The caller must hold mutex_. Rows and columns count from 1 here and from 0 in libvterm. A wide
// glyph appears once, so positions in the text can fall behind screen columns.
std::string PtySession::rowTextLocked(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
    text += glyphOf(c);
  }
  // For a blank row the search gives npos, and adding 1 wraps to 0, so the whole text is erased.
  return text.erase(text.find_last_not_of(' ') + 1);
}

std::string PtySession::rowText(int row) const {
  std::lock_guard lock(mutex_);
  return rowTextLocked(row);
}

std::string PtySession::screenText() const {
  std::lock_guard lock(mutex_);
  std::string text;
  for (int row = 1; row <= rows_; ++row) {
    if (row > 1) text += '\n';
    text += rowTextLocked(row);
  }
  return text;
}

bool PtySession::screenContains(std::string_view text) const {
  std::lock_guard lock(mutex_);
  for (int row = 1; row <= rows_; ++row) {
    if (rowTextLocked(row).find(text) != std::string::npos) return true;
  }
  return false;
}

Cell PtySession::cell(int row, int column) const {
  std::lock_guard lock(mutex_);
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &c);
  return Cell{glyphOf(c),        colourOf(c.fg),     colourOf(c.bg),
              c.attrs.bold != 0, c.attrs.blink != 0, c.attrs.reverse != 0};
}

CursorState PtySession::cursor() const {
  std::lock_guard lock(mutex_);
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
  return CursorState{pos.row + 1, pos.col + 1, cursorVisible_, cursorShape_, cursorBlinking_};
}

int PtySession::bellCount() const {
  std::lock_guard lock(mutex_);
  return bells_;
}

// Counts the raw bytes received from the terminal, escape sequences included.
std::size_t PtySession::bytesWritten() const {
  std::lock_guard lock(mutex_);
  return output_.size();
}

std::string PtySession::output() const {
  std::lock_guard lock(mutex_);
  return output_;
}

std::size_t PtySession::answerBytes() const {
  std::lock_guard lock(mutex_);
  return answerBytes_;
}

TerminalMode PtySession::terminalMode() const {
  // Asks through the session's own slave descriptor, so it also works after the program has ended.
  return modeOf(slave_);
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vuzoviraz-e2e-XXXXXX");
  // mkdtemp replaces the X characters in place, so the path is taken from `pattern` only
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The overload with an error code reports failure without throwing filesystem_error out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::write(std::string_view name, std::string_view content) const {
  const std::filesystem::path file = path_ / name;
  // The temporary stream is closed at the end of this statement, so the content is flushed before
  // the path is returned. An existing file is overwritten.
  std::ofstream(file, std::ios::binary).write(content.data(), std::ssize(content));
  return file;
}

// A file that cannot be opened reads as an empty string.
std::string TempDir::read(std::string_view name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace e2e
