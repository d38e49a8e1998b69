#pragma once
// Every signal the program handles, in one table with what each does. Handlers take only
// async-signal-safe steps: flags that the key reads and the waits for devices look at (a
// blocked call ends with EINTR: no call is restarted after a signal that ends the run or
// breaks it), the terminal's hooks before a stop or a crash, and the stop itself.

#include <poll.h>
#include <signal.h>
#include <time.h>

/// What the program does on a signal. The table leaves alone those that cannot be caught
/// (SIGKILL, SIGSTOP) and those whose default action does not end the process (SIGCHLD,
/// SIGURG).
enum class SignalAction {
  end,        ///< the run unwinds at the next key read, then ends by the signal's default action
  interrupt,  ///< Ctrl-Break at the next key read (SIGINT from outside)
  redraw,     ///< the window changed: the screen is drawn afresh (SIGWINCH)
  stop,       ///< the terminal as found, then stopped by the signal; on resume as resume
  resume,     ///< the terminal taken again and the screen drawn afresh (SIGCONT)
  crash,      ///< the terminal restored at once, then the signal's default action
};

/// What the terminal's owner does for the handlers; every hook is async-signal-safe.
struct TerminalHooks {
  /// Gives the terminal back as it was found, before a stop by `signalNumber`. False while a
  /// write to the terminal is under way: the owner then stops by that signal once the write
  /// has ended.
  bool (*suspend)(int signalNumber) noexcept = nullptr;
  /// Takes the terminal again after a stop, when the program is in the foreground.
  void (*resume)() noexcept = nullptr;
  /// Restores the terminal before the process ends by a crash.
  void (*restore)() noexcept = nullptr;
};

/// Installs the handlers of the whole table, and a std::terminate that restores the
/// terminal first. A signal found ignored stays ignored (nohup, a shell's trap '' ...).
void installSignalTable(TerminalHooks hooks = {});
/// The default actions back for every signal but those that end the run (so that a late
/// one is not lost before the program ends); the terminal's hooks are forgotten.
void restoreDefaultSignals();

/// Throws TerminationRequest when a signal has asked for the end.
void checkTermination();
/// The number of SIGINTs since the last call.
int takeInterrupts();
/// The signal that asked for the end of the run (SIGTERM, SIGHUP, ...), or 0.
int requestedTermination();
/// The signal that ends a wait for a file of the run (a FIFO without a writer or a reader, a
/// writer that says nothing, a reader that takes nothing) or for a key: one that ends the
/// run, else SIGINT when one came, since the processing cannot go on to a question where a
/// break would be taken (a key wait takes it as Ctrl-Break); 0 when none came.
int signalEndingFileWait();
/// Throws TerminationRequest for signalEndingFileWait(), when there is one.
void checkFileWaitEnded();
/// The signals that end a run or break it, for a wait that unblocks them only while it
/// sleeps (ppoll), so that none slips in between the look and the sleep.
sigset_t waitEndingSignals();
/// ppoll on `watched` until `timeout` (nullptr: no limit) with those signals blocked but
/// while it sleeps: 0 at once when `ending()` tells of one already come, else ppoll's result
/// (-1 with EINTR when one came during the sleep).
int pollUnlessEnded(pollfd& watched, const timespec* timeout, int (*ending)());
/// Whether the screen must be drawn afresh (a new window size, or continued after a stop)
/// since the last call.
bool takeRedraw();

/// Whether Ctrl-Z read from the terminal `terminalFd` in raw mode stops the program, as the
/// terminal's own suspend character would: SIGTSTP was not ignored when the program started
/// (it was started with job control), and its process group is the terminal's foreground.
bool suspendKeyStops(int terminalFd);
/// Stops the program's process group by SIGTSTP, as the terminal's suspend character does;
/// returns once it is continued.
void stopBySuspendKey();

/// Ends the process as `signalNumber`'s default action does (exit status and core dump as
/// the signal makes them); when that action does not end it, exits with 128 + the number.
[[noreturn]] void endBySignal(int signalNumber);
