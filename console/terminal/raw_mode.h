#pragma once
// The terminal's line discipline: raw for the program, the person's own settings back at
// every end, before a stop and after it, and from a signal handler or std::terminate.

#include <termios.h>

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

class RawMode {
 public:
  /// Keeps the settings that `fd` has now; nothing changes yet. One at a time per process.
  explicit RawMode(int fd);
  ~RawMode() { leave(); }
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  /// Raw mode: bytes one by one, no echo, no signals from Ctrl-C, Ctrl-Z or Ctrl-\, no flow
  /// control from Ctrl-S and Ctrl-Q, no Ctrl-V or Ctrl-O, no CR/LF translation either way.
  /// False when `fd` is no terminal.
  bool enter();
  /// The kept settings back for a child program, which writes inside the program's scroll
  /// region: a crash meanwhile still resets the region.
  void lend();
  /// Back to the kept settings, after the output already written has gone out. Does
  /// nothing when not raw; may be called any number of times.
  void leave();
  bool active() const { return raw_; }

 private:
  int fd_;
  termios original_{};
  bool haveOriginal_ = false;
  bool raw_ = false;
};

/// The hooks of the signal table for the terminal that RawMode holds: the kept settings and
/// terminalRestoreSequence before a stop or a crash, raw mode again after a stop.
TerminalHooks rawModeHooks();
/// Whether a stop gave the terminal back and the program has not taken it again (it was
/// continued in the background): nothing may be drawn meanwhile.
bool terminalSuspended();
/// Raw mode again after a stop, once the program is in the foreground; for the key reads,
/// when a continue found the program in the background.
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

/// Async-signal-safe: when the program holds the terminal (raw, or lent to a child), writes
/// terminalRestoreSequence to it and puts its kept settings back. For signal handlers and
/// std::terminate; the normal ends use RawMode::leave.
void emergencyRestoreTerminal() noexcept;
