#include "devices/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include "signals/signal_table.h"
#include "devices/input_wait.h"
#include "devices/unique_fd.h"

extern char** environ;

namespace {
/// Signals a program may find ignored or caught here, given back their default actions.
constexpr int signalsToDefault[] = {SIGPIPE, SIGINT,  SIGQUIT,  SIGHUP,  SIGTERM, SIGTSTP,
                                    SIGTTIN, SIGTTOU, SIGWINCH, SIGCHLD, SIGXFSZ, SIGALRM};

/// posix_spawn's attributes and file actions, released together.
class SpawnSetup {
 public:
  explicit SpawnSetup(const ChildStreams& streams) {
    posix_spawnattr_init(&attributes_);
    posix_spawn_file_actions_init(&actions_);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int signalNumber : signalsToDefault) sigaddset(&defaults, signalNumber);
    sigset_t noneBlocked;
    sigemptyset(&noneBlocked);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    posix_spawnattr_setsigmask(&attributes_, &noneBlocked);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    if (streams.ownProcessGroup) {
      posix_spawnattr_setpgroup(&attributes_, 0);  // a group named after the child
      flags |= POSIX_SPAWN_SETPGROUP;
    }
    posix_spawnattr_setflags(&attributes_, flags);
    if (streams.input >= 0) posix_spawn_file_actions_adddup2(&actions_, streams.input, 0);
    if (streams.quietOutput) {
      posix_spawn_file_actions_addopen(&actions_, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
      posix_spawn_file_actions_adddup2(&actions_, STDOUT_FILENO, STDERR_FILENO);
    }
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  const posix_spawnattr_t* attributes() const { return &attributes_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }

 private:
  posix_spawnattr_t attributes_;
  posix_spawn_file_actions_t actions_;
};
}  // namespace

StartedChild startChild(const std::vector<std::string>& arguments, bool searchPath,
                        const ChildStreams& streams) {
  if (arguments.empty() || arguments[0].empty()) return StartedChild{-1, ENOENT};
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const SpawnSetup setup(streams);
  pid_t pid = -1;
  // The start reports a program that cannot be executed (glibc waits for the exec).
  const int error = (searchPath ? posix_spawnp : posix_spawn)(
      &pid, argv[0], setup.actions(), setup.attributes(), argv.data(), environ);
  return error == 0 ? StartedChild{pid, 0} : StartedChild{-1, error};
}

namespace {
/// Sends `signalNumber` to the process group `child` leads, or to `child` alone.
void signalChild(pid_t child, int signalNumber) {
  if (::kill(-child, signalNumber) != 0) ::kill(child, signalNumber);
}
}  // namespace

int stopChild(pid_t child) {
  signalChild(child, SIGTERM);
  signalChild(child, SIGCONT);
  constexpr std::chrono::milliseconds step{10};
  for (auto waited = std::chrono::milliseconds(0); waited < stopGrace; waited += step) {
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) return status;
    std::this_thread::sleep_for(step);
  }
  signalChild(child, SIGKILL);
  return waitForChild(child);
}

ChildEnd waitForChildUnlessEnded(pid_t child) {
  using std::chrono::duration_cast;
  using std::chrono::nanoseconds;
  const timespec interval{0, static_cast<long>(
                                 duration_cast<nanoseconds>(stoppedChildInterval).count())};
  // The child's descriptor is readable once it has ended: a sleep that a signal wakes, and
  // that ends now and then to look for a stop.
  const UniqueFd ended(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
  while (true) {
    if (ended.valid()) sleepUntilReady(ended.get(), requestedTermination, &interval);
    if (const int signalNumber = requestedTermination(); signalNumber != 0) {
      return ChildEnd{stopChild(child), signalNumber};
    }
    int status = 0;
    // Without the child's descriptor, a signal after the look ends the wait with EINTR.
    const pid_t waited = ::waitpid(child, &status, WUNTRACED | (ended.valid() ? WNOHANG : 0));
    if (waited == child && WIFSTOPPED(status)) {
      return ChildEnd{stopChild(child), 0, WSTOPSIG(status)};
    }
    if (waited == child) return ChildEnd{status, 0};
    if (waited < 0 && errno != EINTR) return ChildEnd{};
  }
}

int waitForChild(pid_t child) {
  int status = 0;
  for (;;) {
    if (::waitpid(child, &status, 0) == child) return status;
    if (errno != EINTR) return -1;
  }
}
