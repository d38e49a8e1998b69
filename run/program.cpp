#include "run/program.h"

#include <unistd.h>

#include <clocale>
#include <csignal>
#include <memory>

#include "console/break_request.h"
#include "console/console.h"
#include "console/plain/line_script_keys.h"
#include "console/plain/transcript_display.h"
#include "console/signals/signal_table.h"
#include "console/terminal/terminal_host.h"
#include "devices/devices.h"
#include "failure/error_report.h"
#include "failure/failure_trap.h"
#include "run/run_frame.h"

namespace {
/// The display and the keys of this run: the terminal when there is one, else a plain
/// transcript on standard output; keys from a script when standard input is no terminal.
class HostConsole {
 public:
  HostConsole() : terminal_(openTerminalHost()) {
    if (!terminal_) {
      installSignalTable();  // the terminal host installs it, with its hooks, when there is one
      // A transcript whose reader has gone is no reason to lose the run: its writes fail
      // and the run goes on. Child programs start with the default action again.
      std::signal(SIGPIPE, SIG_IGN);
      transcript_ = std::make_unique<TranscriptDisplay>(STDOUT_FILENO);
    }
    if (!terminal_ || !::isatty(STDIN_FILENO)) {
      script_ = std::make_unique<LineScriptKeys>(STDIN_FILENO);
    }
  }
  Display& display() { return terminal_ ? static_cast<Display&>(*terminal_) : *transcript_; }
  KeySource& keys() { return script_ ? static_cast<KeySource&>(*script_) : *terminal_; }
  void restore() {
    if (terminal_) terminal_->restore();
  }

 private:
  std::unique_ptr<TerminalHost> terminal_;
  std::unique_ptr<TranscriptDisplay> transcript_;
  std::unique_ptr<LineScriptKeys> script_;
};

/// Closes what is still open at an end where no error can be reported any more.
void closeQuietly(Devices& devices) {
  try {
    devices.closeAllFiles();
  } catch (const RunError&) {
  }
}

/// One run to its end: the normal end, or the error report or the break with the key prompt.
void runToTheEnd(Console& console, Devices& devices) {
  FailureTrap trap;
  try {
    runFrame(console, devices, trap);
    devices.closeAllFiles();
    console.flush();
  } catch (const BreakRequest&) {
    closeQuietly(devices);
    keyPrompt(console);
  } catch (const RunError& error) {
    writeErrorReport(console, error);
    closeQuietly(devices);
    keyPrompt(console);
  }
}
}  // namespace

int runProgram() {
  std::setlocale(LC_ALL, "");
  HostConsole host;
  Console console(host.display(), host.keys());
  Devices devices{{}, Printer(printerSinkFromEnvironment())};
  int signalNumber = 0;
  try {
    runToTheEnd(console, devices);
  } catch (const TerminationRequest& request) {
    // A signal that ends the run (SIGTERM, SIGHUP, SIGQUIT, ...) or a lost terminal, at any
    // point, the key prompt included.
    closeQuietly(devices);
    console.flush();
    signalNumber = request.signalNumber();
  }
  host.restore();
  if (signalNumber != 0) endBySignal(signalNumber);
  return 0;
}
