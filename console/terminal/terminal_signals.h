#pragma once
// The signals that concern the terminal. Handlers only set flags; the key reads look at
// them (a blocked poll() ends with EINTR), so nothing is done inside a handler but the
// emergency restore before a crash.

/// Installs the handlers: SIGTERM and SIGHUP ask for the end, SIGINT from outside counts
/// as Ctrl-Break, SIGWINCH marks a new window size; a crash signal or std::terminate
/// restores the terminal first (emergencyRestoreTerminal) and then ends as it would have.
void installTerminalSignals();
/// Puts the default handling of SIGINT, SIGWINCH and the crash signals back; the end
/// requests keep their handlers so that a late one is not lost before the program ends.
void restoreDefaultSignals();

/// Throws TerminationRequest when SIGTERM or SIGHUP has arrived.
void checkTermination();
/// The number of SIGINTs since the last call.
int takeInterrupts();
/// Whether SIGWINCH came since the last call.
bool takeResize();
