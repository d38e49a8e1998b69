#pragma once
// Starting another program directly (no shell between) and waiting for it.

#include <sys/types.h>

#include <string>
#include <vector>

/// How the child's standard streams are set up; the rest of its descriptors are ours,
/// which are all close-on-exec.
struct ChildStreams {
  int input = -1;            ///< descriptor to become its standard input; -1 keeps ours
  bool quietOutput = false;  ///< its standard output and error go to /dev/null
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
