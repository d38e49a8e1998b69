#pragma once
// Who has the terminal, as one state machine that the terminal host and the signal handlers
// feed: the shell, the program, a child the program lent it to, plain text after the last
// frame (a report), or nobody in the program during a stop. Each holder says what it lets
// the program do (draw, take interrupts) and which bytes it sends when it gets the terminal
// from the given-back side and when it gives the terminal there; a row per holder and event
// that does something gives the next holder, the row's own bytes and the line settings put.
// The settings and the bytes are made ready when the owner is made, before the take-over, so
// that a signal handler only looks its row up and writes what is there: async-signal-safe.

#include <termios.h>

#include <array>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "signals/signal_table.h"
#include "console/terminal/terminal_sequences.h"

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

/// The line settings a row puts.
enum class LineSettings : std::uint8_t { kept, raw, found };
/// Bytes the owner sends.
enum class Sequence : std::uint8_t {
  none,
  plainColours,  ///< SGR reset: a child writes in the terminal's own colours
  restore,       ///< terminalRestoreSequence (alternateRestoreSequence on the alternate screen)
  enter,         ///< alternateScreenEnter on the alternate screen, else nothing
};
inline constexpr std::size_t sequenceCount = 4;

/// What a holder is and lets the program do.
struct HolderTraits {
  bool programs;         ///< the program's side: its scroll region (and screen) are on the terminal
  bool mayDraw;          ///< frames are drawn
  bool keepsFrames;      ///< frames are the program's: drawn, or kept for the continue
  bool takesInterrupts;  ///< SIGINT is the program's Ctrl-Break (a child's Ctrl-C is the child's)
  bool givenBack;        ///< given back as found for a stop; nothing may be drawn meanwhile
  bool showsReport;      ///< plain text after the last frame has the screen
  Sequence entry;        ///< sent when it gets the terminal from the given-back side
  Sequence exit;         ///< sent when it gives the terminal to the given-back side
};
/// The traits of `holder`.
const HolderTraits& traitsOf(Holder holder);

/// What an event does in a holder's hands; a holder and event without a row change nothing.
struct Handing {
  Holder next;
  LineSettings settings;
  Sequence bytes = Sequence::none;  ///< the row's own, between the exit and entry bytes
};

/// The row of `event` when `holder` has the terminal; the holder kept, nothing sent or set
/// when there is none.
Handing handingOf(Holder holder, TerminalEvent event);
/// Whether `event` does something when `holder` has the terminal.
bool takes(Holder holder, TerminalEvent event);

/// The owner of the terminal on one descriptor. One at a time per process: the signal
/// handlers reach it through one pointer (terminalOwnerHooks, emergencyRestoreTerminal).
class TerminalOwner {
 public:
  /// Keeps the settings `fd` has now and makes the raw ones and the bytes; the shell has the
  /// terminal until the take-over. `alternateScreen`: the program draws on the terminal's
  /// alternate screen, entered at the take-over and a continue, left first at every end.
  explicit TerminalOwner(int fd, bool alternateScreen = false);
  /// Ends it, as the event end does, and lets the handlers forget it.
  ~TerminalOwner();
  TerminalOwner(const TerminalOwner&) = delete;
  TerminalOwner& operator=(const TerminalOwner&) = delete;

  /// Feeds `event` from the program's own flow (not a signal handler): writes `before`, then
  /// the bytes of the change of holder, in one write; puts its settings once what was written
  /// has gone out.
  void handle(TerminalEvent event, std::string_view before = {});
  /// Writes `bytes` whole to the terminal; a stop meanwhile waits until they have gone out.
  void write(std::string_view bytes);
  /// Who has the terminal now.
  Holder holder() const { return now(); }
  /// The traits of the holder now.
  const HolderTraits& traits() const { return traitsOf(holder()); }
  /// True while the terminal is given back for a stop (nothing may be drawn meanwhile).
  bool suspended() const { return traits().givenBack; }
  /// Whether `event` does something now.
  bool takes(TerminalEvent event) const { return ::takes(holder(), event); }

  /// Async-signal-safe, for the handlers: `event` fed from inside a signal handler.
  void handInHandler(TerminalEvent event) noexcept;
  /// Async-signal-safe: the stop's hand-over; while a write is under way, false, and the stop
  /// by `signalNumber` is kept for the end of the write.
  bool suspendUnlessWriting(int signalNumber) noexcept;
  /// Async-signal-safe: resume, when a stop gave the terminal back and the program is in the
  /// foreground.
  void resumeInForeground() noexcept;

 private:
  /// The bytes of the change from `from` by `row`: `from`'s exit bytes when the terminal goes
  /// to the given-back side, the row's own, the next holder's entry bytes when it comes back.
  std::array<std::string_view, 3> bytesOf(Holder from, const Handing& row) const noexcept;
  /// Puts `settings` (`when`: TCSANOW or TCSADRAIN); false when the host refused them.
  bool put(LineSettings settings, int when) const noexcept;
  Holder now() const noexcept { return static_cast<Holder>(current_); }
  void become(Holder holder) noexcept { current_ = static_cast<int>(holder); }

  int fd_;
  termios found_{};
  termios raw_{};
  bool haveFound_ = false;
  std::array<std::string_view, sequenceCount> sequenceBytes_{};
  volatile std::sig_atomic_t current_ = static_cast<int>(Holder::shell);
  volatile std::sig_atomic_t writing_ = 0;       ///< a write is under way: a stop waits for its end
  volatile std::sig_atomic_t deferredStop_ = 0;  ///< the stop signal kept for the end of a write
};

/// The hooks of the signal table for the owner: a stop, a continue and a crash.
TerminalHooks terminalOwnerHooks();
/// Resume fed to the owner after a stop, once the program is in the foreground; for the key
/// reads, when a continue found the program in the background.
void resumeTerminal() noexcept;

/// Async-signal-safe: crash fed to the owner. For signal handlers and std::terminate; the
/// normal ends feed end.
void emergencyRestoreTerminal() noexcept;
