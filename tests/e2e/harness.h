#pragma once
// End-to-end harness: a program runs in a pseudo-terminal of its own while a real terminal
// emulator (libvterm) draws everything it writes; tests type keys into the pseudo-terminal
// and read the emulated screen back as text, cells and cursor.

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

/// How long a wait lasts before it fails, unless the test says otherwise.
inline constexpr milliseconds defaultTimeout{5000};
/// The gap a person leaves after a key such as Esc, longer than a key decoder waits for the
/// rest of an escape sequence; keys sent closer together may be read as one.
inline constexpr milliseconds keyGap{150};

/// The path of the vuzoviraz binary under test.
std::string vuzovirazBinary();
/// The path of the probe program `name` (built from tests/e2e/probes/<name>.cpp).
std::string probeProgram(std::string_view name);
/// The path of `relative` inside the source tree.
std::filesystem::path sourceFile(std::string_view relative);

/// What to start and in which terminal.
struct PtyOptions {
  /// Path of the program (no PATH search); argv[0] is this path.
  std::string program;
  /// argv[1] onwards.
  std::vector<std::string> arguments;
  /// Variables set on top of the test's own environment; TERM and LANG by default.
  std::map<std::string, std::string> environment{{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};
  /// Variables removed from the environment: those that would override LANG, the size or
  /// the colours.
  std::vector<std::string> unset{"LC_ALL", "LC_CTYPE", "LINES", "COLUMNS", "NO_COLOR", "COLORTERM"};
  /// Working directory of the program; empty keeps the test's own.
  std::filesystem::path workingDirectory;
  int rows = 25;
  int columns = 80;
  /// Whether the emulated terminal decodes the program's output as UTF-8.
  bool utf8 = true;
  /// Whether the terminal answers queries (cursor position report, device attributes).
  bool answerQueries = true;
};

/// A colour as the terminal holds it for a cell.
struct CellColour {
  enum class Kind { defaultColour, indexed, rgb };
  Kind kind = Kind::defaultColour;
  int index = -1;  ///< palette index for Kind::indexed
  int red = 0, green = 0, blue = 0;
  friend bool operator==(const CellColour&, const CellColour&) = default;
};

/// One cell of the emulated screen.
struct Cell {
  std::string glyph;  ///< UTF-8, " " for an empty cell
  CellColour foreground;
  CellColour background;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  /// The ANSI index (0-15) a 16-colour terminal shows: bold lifts 0-7 to 8-15; -1 when the
  /// foreground is the default colour or RGB.
  int shownIndex() const;
};

enum class CursorShape { block, underline, barLeft };

/// The terminal's cursor, 1-based.
struct CursorState {
  int row = 1;
  int column = 1;
  bool visible = true;
  CursorShape shape = CursorShape::block;
  bool blinking = true;
};

/// The termios of the pseudo-terminal: the flag words and the control characters.
struct TerminalMode {
  tcflag_t input = 0, output = 0, control = 0, local = 0;
  std::vector<cc_t> controlCharacters;
  friend bool operator==(const TerminalMode&, const TerminalMode&) = default;
  bool canonical() const { return (local & ICANON) != 0; }
  bool echoes() const { return (local & ECHO) != 0; }
  bool signals() const { return (local & ISIG) != 0; }
};
std::ostream& operator<<(std::ostream& out, const TerminalMode& mode);

/// A wait that ran out of time; the message names the caller and shows the screen.
struct WaitTimeout : std::runtime_error {
  using std::runtime_error::runtime_error;
};

/// The ANSI palette index that shows the program's colour number `cga` (0-31, CGA order;
/// 16-31 blink and have the colour of `cga` - 16).
int ansiIndex(int cga);

/// One program in a fresh pseudo-terminal, drawn by libvterm. A reader thread feeds
/// everything the program writes into the emulator at once, and sends the emulator's answers
/// to queries back to the program. Rows and columns count from 1. Type only once the program
/// waits for keys (wait for its prompt first): earlier keys meet the terminal's cooked mode.
class PtySession {
 public:
  /// Starts the program; throws std::runtime_error when it cannot be started.
  explicit PtySession(PtyOptions options);
  /// Kills the program if it still runs, then releases the terminal.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  /// Sends `bytes` to the program as typed keys.
  void type(std::string_view bytes);
  /// Sends `key`, then lets keyGap pass, so that nothing typed next is read as part of it.
  void typeAlone(std::string_view key);

  /// Waits until `text` appears anywhere on the screen (within one row).
  void waitForText(std::string_view text, milliseconds timeout = defaultTimeout,
                   std::source_location where = std::source_location::current());
  /// Waits until row `row`, trailing blanks trimmed, is exactly `text`.
  void waitForRow(int row, std::string_view text, milliseconds timeout = defaultTimeout,
                  std::source_location where = std::source_location::current());
  /// Waits until the cursor stands at `row`, `column`.
  void waitForCursor(int row, int column, milliseconds timeout = defaultTimeout,
                     std::source_location where = std::source_location::current());
  /// Waits until `condition` holds (checked after every output of the program).
  void waitFor(std::string_view what, const std::function<bool()>& condition,
               milliseconds timeout = defaultTimeout,
               std::source_location where = std::source_location::current());
  /// Waits until the program has written nothing for `quiet` (at most `timeout` in all).
  void waitForQuiet(milliseconds quiet = milliseconds{200}, milliseconds timeout = defaultTimeout,
                    std::source_location where = std::source_location::current());
  /// Waits for the program to end and returns its exit status (128 + signal when killed);
  /// everything it wrote has reached the screen when this returns.
  int waitForExit(milliseconds timeout = defaultTimeout,
                  std::source_location where = std::source_location::current());
  /// Whether the program still runs.
  bool running();
  /// Gives the window `rows` by `columns`, as a person who drags its corner: the emulator
  /// takes the size, then the pseudo-terminal, which sends SIGWINCH to the program.
  void resize(int rows, int columns);
  /// The program's process number.
  pid_t pid() const { return child_; }

  /// Row `row` as the terminal shows it, UTF-8, trailing blanks trimmed.
  std::string rowText(int row) const;
  /// All rows, trimmed, joined with "\n".
  std::string screenText() const;
  /// Whether `text` stands anywhere on the screen (within one row).
  bool screenContains(std::string_view text) const;
  /// The cell at `row`, `column`.
  Cell cell(int row, int column) const;
  /// The cursor's place, visibility and shape.
  CursorState cursor() const;
  /// How often the bell sounded.
  int bellCount() const;
  /// How many bytes the program wrote.
  std::size_t bytesWritten() const;
  /// Everything the program wrote, as written.
  std::string output() const;
  /// How many bytes of answers to queries the terminal sent (or would have sent).
  std::size_t answerBytes() const;

  /// The terminal mode now (also after the program ended).
  TerminalMode terminalMode() const;
  /// The terminal mode the program started with.
  const TerminalMode& initialMode() const { return initialMode_; }

  int rows() const { return rows_; }
  int columns() const { return columns_; }

 private:
  void start(const PtyOptions& options);
  void release();
  void pump();
  bool readAvailable();
  void drain();
  [[noreturn]] void timedOut(std::string_view what, milliseconds timeout,
                             const std::source_location& where) const;
  std::string rowTextLocked(int row) const;
  friend struct TerminalCallbacks;

  int rows_;
  int columns_;
  bool answerQueries_;
  int master_ = -1;
  int slave_ = -1;
  pid_t child_ = -1;
  std::optional<int> exitStatus_;
  TerminalMode initialMode_;

  mutable std::mutex mutex_;  // guards everything below
  std::condition_variable changed_;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  std::string output_;
  std::size_t answerBytes_ = 0;
  int bells_ = 0;
  bool cursorVisible_ = true;
  bool cursorBlinking_ = true;
  CursorShape cursorShape_ = CursorShape::block;
  Clock::time_point lastOutput_ = Clock::now();
  std::uint64_t version_ = 0;  // counts the outputs fed to the emulator

  std::mutex writeMutex_;  // keeps typed keys and the terminal's answers whole

  std::atomic<bool> stopping_{false};
  std::thread reader_;
};

/// Keys as xterm sends them (normal cursor-key mode).
namespace keys {
inline constexpr std::string_view enter = "\r";
inline constexpr std::string_view esc = "\x1b";
inline constexpr std::string_view backspace = "\x7f";
inline constexpr std::string_view tab = "\t";
inline constexpr std::string_view shiftTab = "\x1b[Z";
inline constexpr std::string_view ctrlC = "\x03";
inline constexpr std::string_view up = "\x1b[A";
inline constexpr std::string_view down = "\x1b[B";
inline constexpr std::string_view right = "\x1b[C";
inline constexpr std::string_view left = "\x1b[D";
inline constexpr std::string_view home = "\x1b[H";
inline constexpr std::string_view end = "\x1b[F";
inline constexpr std::string_view insert = "\x1b[2~";
inline constexpr std::string_view del = "\x1b[3~";
inline constexpr std::string_view pageUp = "\x1b[5~";
inline constexpr std::string_view pageDown = "\x1b[6~";
inline constexpr std::string_view ctrlLeft = "\x1b[1;5D";
inline constexpr std::string_view ctrlRight = "\x1b[1;5C";
inline constexpr std::string_view ctrlHome = "\x1b[1;5H";
inline constexpr std::string_view ctrlEnd = "\x1b[1;5F";
inline constexpr std::string_view f1 = "\x1bOP";
inline constexpr std::string_view f2 = "\x1bOQ";
inline constexpr std::string_view f3 = "\x1bOR";
inline constexpr std::string_view f4 = "\x1bOS";
inline constexpr std::string_view f5 = "\x1b[15~";
inline constexpr std::string_view f10 = "\x1b[21~";
inline constexpr std::string_view f12 = "\x1b[24~";
/// Ctrl with `letter` ('A' to 'Z', or one of @[\]^_): the control character.
inline std::string ctrl(char letter) {
  return std::string(1, static_cast<char>(letter & 0x1f));
}
}  // namespace keys

/// Between fork and exec (async-signal-safe calls only): no signal blocked, the default
/// actions back, the working directory `directory` ("" keeps it), then the program `argv`.
/// Returns only when the program could not be started, with errno saying why.
void execAsChild(const char* directory, char** argv, char** envp);

/// A fresh directory under the system's temporary directory, removed with all its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// Writes `content` to the file `name` inside the directory and returns its path.
  std::filesystem::path write(std::string_view name, std::string_view content) const;
  /// The content of the file `name` inside the directory ("" when it is missing).
  std::string read(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace e2e
