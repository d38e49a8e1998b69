#include "run/program.h"

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/questions.h"
#include "base/write_all.h"
#include "console/break_request.h"
#include "console/console.h"
#include "console/plain/line_script_keys.h"
#include "console/plain/silent_display.h"
#include "console/plain/transcript_display.h"
#include "console/signals/signal_table.h"
#include "console/terminal/terminal_host.h"
#include "devices/destination_rule.h"
#include "devices/devices.h"
#include "failure/error_report.h"
#include "failure/failure_trap.h"
#include "run/command_line.h"
#include "run/exit_status.h"
#include "run/given_answer_keys.h"
#include "run/run_frame.h"

namespace {
/// The display and the keys of this run. A person can answer when standard input is a
/// terminal and not every answer is given ahead; when nobody can and standard output is no
/// terminal, the screen goes to standard output as a plain transcript and no terminal is
/// opened. Otherwise the terminal (standard output, else /dev/tty), or the transcript when
/// there is none. Keys come from a script when standard input is no terminal.
class HostConsole {
 public:
  explicit HostConsole(const RunSettings& settings) {
    if (settings.filter) {
      // Nothing drawn, no terminal touched; every answer is given, so that standard input,
      // which may be the source, is never read for keys.
      installSignalTable();
      silent_ = std::make_unique<SilentDisplay>();
      script_ = std::make_unique<LineScriptKeys>(STDIN_FILENO);
      return;
    }
    const bool answerEverything = settings.answerEverything;
    const bool personAnswers = ::isatty(STDIN_FILENO) && !answerEverything;
    if (personAnswers || ::isatty(STDOUT_FILENO)) terminal_ = openTerminalHost();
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
  Display& display() {
    if (terminal_) return *terminal_;
    if (silent_) return *silent_;
    return *transcript_;
  }
  KeySource& keys() { return script_ ? static_cast<KeySource&>(*script_) : *terminal_; }
  void restore() {
    if (terminal_) terminal_->restore();
  }
  /// Whether a line for standard error would begin where the screen's cursor was left, in
  /// the middle of a row ("*Break*"): when the terminal shows the screen and standard error.
  bool leftMidRow(const Console& console) const {
    return terminal_ && ::isatty(STDERR_FILENO) && console.screen().column().value != 1;
  }

 private:
  std::unique_ptr<TerminalHost> terminal_;
  std::unique_ptr<TranscriptDisplay> transcript_;
  std::unique_ptr<SilentDisplay> silent_;
  std::unique_ptr<LineScriptKeys> script_;
};

/// Closes what is still open at an end where no error can be reported any more.
void closeQuietly(Devices& devices) {
  try {
    devices.closeAllFiles();
  } catch (const RunError&) {
  }
}

struct QuestionName {
  std::string_view prompt;
  std::string_view name;
};

// The questions of two rows, by their first row's words; the others by their prompt.
constexpr QuestionName questionNames[] = {
    {questions::source, "Source filespec"},
    {questions::destinationPath, "Destination path"},
};

/// The question `prompt` as a message names it.
std::string_view questionName(std::string_view prompt) {
  const auto* found =
      std::find_if(std::begin(questionNames), std::end(questionNames),
                   [prompt](const QuestionName& row) { return row.prompt == prompt; });
  if (found != std::end(questionNames)) return found->name;
  return prompt.substr(0, prompt.find_last_not_of(' ') + 1);
}

/// The file `error` is about, as the person knows it; empty when it is about none.
std::string nameOfSubject(const RunError& error, const RunFilesShown& shown) {
  switch (subjectOf(error)) {
    case ErrorSubject::source:
      return shown.source;
    case ErrorSubject::destination:
      return shown.destination;
    case ErrorSubject::printer:
      return printerAsNamed();
    case ErrorSubject::none:
      break;
  }
  return {};
}

/// How the break `keys` led to ended the run, and what standard error is told of it.
RunOutcome breakOutcome(const GivenAnswerKeys& keys) {
  if (keys.answersRanOut()) {
    return RunOutcome{RunEnd::answersRanOut, ErrorNumber{0},
                      "standard input ended while the question \"" +
                          std::string(questionName(keys.lastQuestion())) + "\" waited"};
  }
  if (!keys.refusal().empty()) {
    return RunOutcome{RunEnd::givenRefused, ErrorNumber{0}, keys.refusal()};
  }
  return RunOutcome{RunEnd::typedBreak};
}

/// One run to its end: the normal end, or the error report or the break with the key prompt.
RunOutcome runToTheEnd(Console& console, Devices& devices, const GivenAnswerKeys& keys,
                       KeyWait wait, const RunSettings& settings,
                       const std::optional<std::string>& source) {
  FailureTrap trap;
  RunFilesShown shown;
  try {
    runFrame(console, devices, trap, settings, shown, source);
    devices.closeAllFiles();
    console.flush();
    return RunOutcome{RunEnd::finished};
  } catch (const BreakRequest&) {
    closeQuietly(devices);
    keyPrompt(console, wait);
    return breakOutcome(keys);
  } catch (const RunError& error) {
    writeErrorReport(console, error);
    closeQuietly(devices);
    keyPrompt(console, wait);
    return RunOutcome{RunEnd::errorReport, error.number(),
                      errorLine(error, nameOfSubject(error, shown))};
  }
}

/// One whole run with `answers` given ahead, on the command line's `source` when it gave
/// one, its destination taken by `destinations`; returns its exit status.
int runOnce(const RunSettings& settings, std::vector<GivenAnswer> answers,
            const std::optional<std::string>& source, DestinationRule& destinations) {
  HostConsole host(settings);
  GivenAnswerKeys keys(host.keys(), std::move(answers), settings.answerEverything);
  Console console(host.display(), keys);
  Devices devices{{}, Printer(printerSinkFromEnvironment())};
  devices.files.followDestinationRule(destinations);
  if (settings.filter) devices.files.useStandardStreams(std::string(standardInputSource));
  const KeyWait wait = settings.answerEverything ? KeyWait::never : KeyWait::atTerminal;
  RunOutcome outcome;
  int signalNumber = 0;
  try {
    outcome = runToTheEnd(console, devices, keys, wait, settings, source);
    // A signal that ends the run and came after the last key read (SIGPIPE from the reader
    // of standard output gone) still ends it, before anything is told.
    checkTermination();
  } catch (const TerminationRequest& request) {
    // A signal that ends the run (SIGTERM, SIGHUP, SIGQUIT, ...) or a lost terminal, at any
    // point, the key prompt included.
    closeQuietly(devices);
    console.flush();
    signalNumber = request.signalNumber();
  }
  host.restore();
  if (signalNumber != 0) endBySignal(signalNumber);
  if (!outcome.complaint.empty()) {
    writeAll(STDERR_FILENO, (host.leftMidRow(console) ? "\r\n" : "") + diagnostic(outcome.complaint));
  }
  // A break ends the program as Ctrl-C ends a command, so that a loop or a script around it
  // stops too; the sources after it are not run.
  if (outcome.end == RunEnd::typedBreak) endBySignal(SIGINT);
  return exitStatus(outcome);
}

}  // namespace

int runProgram(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  const CommandLine commandLine = parseCommandLine(
      std::vector<std::string>(argv + 1, argv + argc), ::isatty(STDIN_FILENO) != 0);
  switch (commandLine.request) {
    case Request::help:
      writeAll(STDOUT_FILENO, usageText());
      return exitStatus(RunOutcome{RunEnd::finished});
    case Request::version:
      writeAll(STDOUT_FILENO, versionText());
      return exitStatus(RunOutcome{RunEnd::finished});
    case Request::usageError:
      writeAll(STDERR_FILENO, commandLine.usageMessage + "\n" + usageHint());
      return exitStatus(RunOutcome{RunEnd::usageError});
    case Request::runs:
      break;
  }
  // One rule for every run: no run takes a destination that an earlier one wrote.
  DestinationRule destinations(commandLine.settings.noClobber);
  if (commandLine.sources.empty()) {
    return runOnce(commandLine.settings, optionAnswers(commandLine), std::nullopt, destinations);
  }
  // Each source is a whole run with the same options; a failed run does not stop the rest.
  int status = 0;
  for (const std::string& source : commandLine.sources) {
    status = firstFailure(
        status,
        runOnce(commandLine.settings, answersForSource(commandLine, source), source, destinations));
  }
  return status;
}
