#include "devices/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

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
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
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

int waitForChild(pid_t child) {
  int status = 0;
  for (;;) {
    if (::waitpid(child, &status, 0) == child) return status;
    if (errno != EINTR) return -1;
  }
}
