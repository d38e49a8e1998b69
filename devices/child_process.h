#pragma once
// Starting another program directly (no shell between) and waiting for it.

#include <sys/types.h>

#include <chrono>

#include <string>
#include <vector>

/// How long a child told to stop (SIGTERM) has before it is killed (SIGKILL).
inline constexpr std::chrono::milliseconds stopGrace{1000};

/// How the child's standard streams are set up; the rest of its descriptors are ours,
/// which are all close-on-exec.
struct ChildStreams {
  int input = -1;            ///< descriptor to become its standard input; -1 keeps ours
  bool quietOutput = false;  ///< its standard output and error go to /dev/null
  /// It leads a process group of its own, so that it can be stopped with every program it
  /// starts (a spooler that runs a pipeline), and a key typed for the program reaches it not.
  bool ownProcessGroup = false;
};

/// A started child, or the errno that kept it from starting (pid is then -1).
struct StartedChild {
  pid_t pid = -1;
  int error = 0;
};

/// Starts `arguments[0]` with `arguments`, our environment and the signals a fresh program
/// expects (default actions, none blocked). `searchPath` looks a name without "/" up in PATH.
StartedChild startChild(const std::vector<std::string>& arguments, bool searchPath,
                        const ChildStreams& streams = {});

/// Waits until `child` has ended and returns its wait status (-1, which reads as no normal
/// exit, when it cannot be had).
int waitForChild(pid_t child);

/// How a child waited for by waitForChildUnlessEnded ended.
struct ChildEnd {
  int status = -1;       ///< its wait status
  int endingSignal = 0;  ///< the signal that ended the wait and made us stop it; 0 if none
  int stoppedBy = 0;     ///< the signal that had stopped the child, which we then ended; 0 if none
};

/// How often waitForChildUnlessEnded looks whether the child has been stopped (a stop does
/// not wake the wait).
inline constexpr std::chrono::milliseconds stoppedChildInterval{50};

/// Waits until `child` has ended. After a signal that ends the run (see requestedTermination),
/// also one that came before the call, the child is stopped: SIGTERM, then SIGKILL when it has
/// not ended within stopGrace. A child found stopped (SIGTTIN when it read the terminal from
/// the background, say) would never end: it is ended the same way, and stoppedBy says why.
ChildEnd waitForChildUnlessEnded(pid_t child);

/// Stops `child` (and the process group it leads, if it leads one) and waits for it:
/// SIGTERM (and SIGCONT, so that a stopped child takes it), then SIGKILL when it has not
/// ended within stopGrace. Answers its wait status.
int stopChild(pid_t child);
