#pragma once
// The wait for a source that delivers nothing yet (a FIFO without a writer, a writer that
// says nothing): as long as it takes, but no longer than until a signal ends the run or the
// operator presses Esc.

#include <time.h>

#include <chrono>
#include <exception>
#include <functional>

/// Asked now and then while a source is waited for: true when the operator asked to stop
/// (Esc where a terminal is read). Empty: only a signal ends the wait.
using StopWatch = std::function<bool()>;

/// Thrown when the operator stopped a wait for the source: the processing ends as after Esc.
struct InputWaitStopped : std::exception {
  const char* what() const noexcept override { return "the wait for the source was stopped"; }
};

/// How often `StopWatch` is asked while nothing comes.
inline constexpr std::chrono::milliseconds stopWatchInterval{50};

/// One sleep until `fd` is ready to read, a signal that ends or breaks the run comes, or
/// `timeout` runs out (null: no end); no sleep when `ending()` answers a signal already. True
/// when `fd` is ready, or cannot be polled (left to the read, which tells what it is).
bool sleepUntilReady(int fd, int (*ending)(), const struct timespec* timeout = nullptr);

/// Waits until `fd` has bytes to read or its last writer has gone. Throws TerminationRequest
/// after a signal that ends the wait (see signalEndingFileWait), InputWaitStopped when
/// `stopWanted` says so; a failure of the wait itself is left to the read that follows.
void waitForInput(int fd, const StopWatch& stopWanted);
