#pragma once
// Who has the terminal, as one state machine that the terminal host and the signal handlers
// feed: the shell, the program, a child the program lent it to, plain text after the last
// frame (a report), or nobody in the program during a stop. One table row per holder and
// event gives the next holder, the bytes sent and the line settings put. The settings and
// the bytes are made ready when the owner is made, before the take-over, so that a signal
// handler only looks its row up and writes what is there: async-signal-safe.

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/signals/signal_table.h"

/// What every end and every stop sends to the terminal: SGR reset, the scroll region back to
/// the whole window (the cursor kept where it is), the cursor shown with the terminal's own
/// shape.
inline constexpr std::string_view terminalRestoreSequence =
    "\x1b[0m"  // SGR: default colours
    "\x1b"
    "7"       // DECSC: save the cursor
    "\x1b[r"  // DECSTBM: the whole window scrolls (this moves the cursor home)
    "\x1b"
    "8"          // DECRC: the cursor back
    "\x1b[?25h"  // DECTCEM: show the cursor
    "\x1b[0 q";  // DECSCUSR: the terminal's default cursor shape

/// What the take-over and a continue send to draw on the alternate screen (DECSET 1049:
/// the cursor saved, the alternate screen shown and cleared).
inline constexpr std::string_view alternateScreenEnter = "\x1b[?1049h";
/// The restore sequence for a run on the alternate screen: the alternate screen left first
/// (DECRST 1049: the shell's screen and its cursor back), so that what follows is seen there.
inline constexpr std::string_view alternateRestoreSequence =
    "\x1b[?1049l"  // DECRST 1049: the normal screen, the cursor restored
    "\x1b[0m"
    "\x1b"
    "7"
    "\x1b[r"
    "\x1b"
    "8"
    "\x1b[?25h"
    "\x1b[0 q";

/// Who has the terminal.
enum class Holder : std::uint8_t {
  shell,      ///< the person's own settings, no scroll region: before the take-over, after the end
  program,    ///< raw, with the program's scroll region; frames are drawn
  lent,       ///< a child program's: the person's own settings, the program's scroll region
  report,     ///< raw, written as plain text after the last frame; no frame is drawn
  suspended,  ///< given back as found before a stop; the program's again in the foreground
  suspendedInReport,  ///< the same, stopped while a report had it
};
inline constexpr std::size_t holderCount = 6;

/// What happens to the terminal.
enum class TerminalEvent : std::uint8_t {
  takeOver,          ///< the program starts on it
  lend,              ///< a child program runs on it
  takeBack,          ///< the child has ended
  releaseForReport,  ///< plain text follows the last frame
  stop,              ///< a stop signal came
  resume,            ///< continued, in the foreground
  crash,             ///< the process ends by a fault or std::terminate
  end,               ///< the program ends
  reclaim,           ///< frames are drawn again after a report (the next source)
};
inline constexpr std::size_t terminalEventCount = 9;

/// The line settings a row puts.
enum class LineSettings : std::uint8_t { kept, raw, found };
/// The bytes a row sends, before its settings.
enum class Sequence : std::uint8_t {
  none,
  plainColours,  ///< SGR reset: a child writes in the terminal's own colours
  restore,       ///< terminalRestoreSequence (alternateRestoreSequence on the alternate screen)
  enter,         ///< alternateScreenEnter on the alternate screen, else nothing
};

/// One row of the table.
struct Handing {
  Holder next;
  Sequence bytes;
  LineSettings settings;
  friend bool operator==(const Handing&, const Handing&) = default;
};

/// The row of `event` when `holder` has the terminal.
Handing handingOf(Holder holder, TerminalEvent event);

/// The owner of the terminal on one descriptor. One at a time per process: the signal
/// handlers reach it through terminalOwnerHooks and emergencyRestoreTerminal.
class TerminalOwner {
 public:
  /// Keeps the settings `fd` has now and makes the raw ones and the bytes; the shell has the
  /// terminal until the take-over. `alternateScreen`: the program draws on the terminal's
  /// alternate screen, entered at the take-over and a continue, left first at every end.
  explicit TerminalOwner(int fd, bool alternateScreen = false);
  /// Ends it, as the event end does.
  ~TerminalOwner() { handle(TerminalEvent::end); }
  TerminalOwner(const TerminalOwner&) = delete;
  TerminalOwner& operator=(const TerminalOwner&) = delete;

  /// Feeds `event` from the program's own flow (not a signal handler): writes `before`, then
  /// the row's bytes, in one write; puts its settings once what was written has gone out.
  void handle(TerminalEvent event, std::string_view before = {});
  /// Writes `bytes` whole to the terminal; a stop meanwhile waits until they have gone out.
  void write(std::string_view bytes);
  Holder holder() const;
  /// True while the terminal is given back for a stop (nothing may be drawn meanwhile).
  bool suspended() const;
};

/// The hooks of the signal table for the owner: a stop, a continue and a crash.
TerminalHooks terminalOwnerHooks();
/// Resume fed to the owner after a stop, once the program is in the foreground; for the key
/// reads, when a continue found the program in the background.
void resumeTerminal() noexcept;

/// Marks a write to the terminal, so that a stop waits until its bytes have gone out whole.
class TerminalWrite {
 public:
  TerminalWrite();
  /// Ends the mark and stops now when a stop came meanwhile.
  ~TerminalWrite();
  TerminalWrite(const TerminalWrite&) = delete;
  TerminalWrite& operator=(const TerminalWrite&) = delete;
};

/// Async-signal-safe: crash fed to the owner. For signal handlers and std::terminate; the
/// normal ends feed end.
void emergencyRestoreTerminal() noexcept;
