#include "devices/command_shell.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/host_encoding.h"
#include "base/run_error.h"
#include "console/console.h"
#include "devices/builtin_interpreter.h"
#include "devices/child_process.h"

namespace {
constexpr std::size_t longestCommand = 124;
constexpr const char* interpreterVariable = "COMSPEC";
constexpr const char* runSwitch = "/C";

/// Ignores the keyboard's interrupt and quit signals in this process while a child that
/// shares the terminal runs (they are the child's), as the host's own shells do.
class KeyboardSignalsIgnored {
 public:
  KeyboardSignalsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &interrupt_);
    sigaction(SIGQUIT, &ignore, &quit_);
  }
  ~KeyboardSignalsIgnored() {
    sigaction(SIGINT, &interrupt_, nullptr);
    sigaction(SIGQUIT, &quit_, nullptr);
  }
  KeyboardSignalsIgnored(const KeyboardSignalsIgnored&) = delete;
  KeyboardSignalsIgnored& operator=(const KeyboardSignalsIgnored&) = delete;

 private:
  struct sigaction interrupt_ {};
  struct sigaction quit_ {};
};

/// Runs `interpreter` with "/C" and `command` and waits; answers the errno of a failed start.
/// The command, typed in code page 437, reaches the host's program in the locale's
/// character set, as the names it holds are on the host.
int runInterpreter(const std::string& interpreter, const Text& command) {
  const KeyboardSignalsIgnored ignored;
  const std::string hostCommand = HostEncoding::ofLocale().fromCp437(command.view());
  const StartedChild child = startChild({interpreter, runSwitch, hostCommand}, false);
  if (child.pid > 0) waitForChild(child.pid);
  return child.error;
}

ErrorNumber startFault(int err) {
  return err == ENOMEM || err == EAGAIN ? errors::outOfMemory : errors::illegalFunctionCall;
}
}  // namespace

void runCommand(Console& console, const Text& command) {
  if (command.size() > longestCommand) raiseError(errors::illegalFunctionCall);
  const char* interpreter = std::getenv(interpreterVariable);
  console.handOverConsole();
  if (interpreter == nullptr || *interpreter == '\0') {
    // The built-in interpreter writes through the console model, so the console is taken
    // back before it lists (a display shows nothing of the model while handed over).
    console.takeBackConsole();
    runBuiltInCommand(console, command);
    return;
  }
  const int startError = runInterpreter(interpreter, command);
  console.takeBackConsole();
  if (startError != 0) raiseError(startFault(startError));
}
