#include "run/host_console.h"

#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/plain/line_script_keys.h"
#include "console/plain/logged_display.h"
#include "console/silent_display.h"
#include "console/plain/transcript_display.h"
#include "signals/signal_table.h"
#include "console/terminal/terminal_host.h"
#include "run/command_line.h"

namespace {
constexpr std::string_view standardOutput = "standard output";
}  // namespace

HostConsole::HostConsole(const RunSettings& settings, int logFd) {
  if (settings.filter) {
    // Nothing drawn, no terminal touched; every answer is given, so that standard input,
    // which may be the source, is never read for keys. A log still gets the transcript.
    installSignalTable();
    script_ = std::make_unique<LineScriptKeys>(STDIN_FILENO, true);
    if (logFd < 0) {
      silent_ = std::make_unique<SilentDisplay>();
      return;
    }
    transcript_ = std::make_unique<TranscriptDisplay>(
        std::vector<TranscriptOutput>{{logFd, settings.logFile}});
    return;
  }
  const bool personAnswers = ::isatty(STDIN_FILENO) && !settings.answerEverything;
  if (personAnswers || (::isatty(STDOUT_FILENO) && !settings.quiet)) {
    terminal_ = openTerminalHost(settings.alternateScreen);
  }
  std::vector<TranscriptOutput> outputs;
  if (!terminal_) {
    installSignalTable();  // the terminal host installs it, with its hooks, when there is one
    // A transcript whose reader has gone ends the run as SIGPIPE would, once the files are
    // closed: the failed write tells, not the signal. Child programs start with the
    // default action again.
    std::signal(SIGPIPE, SIG_IGN);
    if (!settings.quiet) outputs.push_back({STDOUT_FILENO, std::string(standardOutput)});
  }
  if (logFd >= 0) outputs.push_back({logFd, settings.logFile});
  if (!terminal_ || logFd >= 0) transcript_ = std::make_unique<TranscriptDisplay>(outputs);
  if (terminal_ && transcript_) logged_ = std::make_unique<LoggedDisplay>(*terminal_, *transcript_);
  if (!terminal_ || !::isatty(STDIN_FILENO)) {
    script_ = std::make_unique<LineScriptKeys>(STDIN_FILENO, !terminal_);
  }
}

HostConsole::~HostConsole() = default;

Display& HostConsole::display() {
  if (logged_) return *logged_;
  if (terminal_) return *terminal_;
  if (silent_) return *silent_;
  return *transcript_;
}

KeySource& HostConsole::keys() {
  return script_ ? static_cast<KeySource&>(*script_) : *terminal_;
}

void HostConsole::restore() {
  if (terminal_) terminal_->restore();
}

bool HostConsole::leftMidRow(const Console& console) const {
  return terminal_ && ::isatty(STDERR_FILENO) && console.screen().column().value != 1;
}
