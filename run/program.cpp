#include "run/program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error_messages.h"
#include "base/questions.h"

#include "base/write_all.h"
#include "console/break_request.h"
#include "console/console.h"
#include "console/plain/line_script_keys.h"
#include "console/plain/logged_display.h"
#include "console/plain/silent_display.h"
#include "console/plain/transcript_display.h"
#include "console/signals/signal_table.h"
#include "console/terminal/terminal_host.h"
#include "devices/destination_rule.h"
#include "devices/devices.h"
#include "devices/file_identity.h"
#include "devices/host_faults.h"
#include "devices/unique_fd.h"
#include "failure/error_report.h"
#include "failure/failure_trap.h"
#include "run/command_line.h"
#include "run/exit_status.h"
#include "run/given_answer_keys.h"
#include "run/run_frame.h"

namespace {
constexpr std::string_view messagePrefix = "vuzoviraz: ";
constexpr std::string_view standardOutput = "standard output";

/// Tells `message` on standard error, as one line after the program's name.
void tell(std::string_view message) {
  writeAll(STDERR_FILENO, std::string(messagePrefix) + std::string(message) + "\n");
}

/// The display and the keys of this run. A person can answer when standard input is a
/// terminal and not every answer is given ahead; when nobody can and standard output is no
/// terminal (or --quiet asks for nothing there), the screen goes to standard output as a
/// plain transcript (none under --quiet) and no terminal is opened. Otherwise the terminal
/// (standard output, else /dev/tty), or the transcript when there is none. A log, when
/// given, gets the transcript too, whatever is shown. Keys come from a script when standard
/// input is no terminal.
class HostConsole {
 public:
  HostConsole(const RunSettings& settings, int logFd) {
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
      terminal_ = openTerminalHost();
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
  Display& display() {
    if (logged_) return *logged_;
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
  std::unique_ptr<LoggedDisplay> logged_;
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
  } catch (const BreakRequest& request) {
    closeQuietly(devices);
    if (request.keyPrompt) {
      keyPrompt(console, wait);
    } else {
      console.flush();  // the closing lines of the processing are the last frame
    }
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
/// one, its destination taken by `destinations`, its log (if any) on `logFd`; returns its
/// exit status.
int runOnce(const RunSettings& settings, std::vector<GivenAnswer> answers,
            const std::optional<std::string>& source, DestinationRule& destinations, int logFd) {
  HostConsole host(settings, logFd);
  GivenAnswerKeys keys(host.keys(), std::move(answers), settings.answerEverything);
  Console console(host.display(), keys);
  Devices devices{{}, Printer(printerSinkFromEnvironment())};
  devices.files.followDestinationRule(destinations);
  if (settings.filter) devices.files.useStandardStreams(std::string(standardInputSource));
  const KeyWait wait = settings.answerEverything ? KeyWait::never : KeyWait::atTerminal;
  RunOutcome outcome;
  std::optional<TerminationRequest> ending;
  try {
    outcome = runToTheEnd(console, devices, keys, wait, settings, source);
    // A signal that ends the run and came after the last key read (SIGPIPE from the reader
    // of standard output gone) still ends it, before anything is told.
    checkTermination();
  } catch (const TerminationRequest& request) {
    // A signal that ends the run (SIGTERM, SIGHUP, SIGQUIT, ...), a lost terminal or a
    // transcript nothing takes any more, at any point, the key prompt included.
    ending = request;
    closeQuietly(devices);
    devices.printer.stopJob();  // the printout is lost with the run: no spooler outlives it
    try {
      console.flush();  // what the other outputs of the transcript still take
    } catch (const TerminationRequest&) {
    }
  }
  host.restore();
  if (ending) {
    if (ending->signalNumber() != 0) endBySignal(ending->signalNumber());
    tell(ending->message());
    return ending->exitStatus();
  }
  if (!outcome.complaint.empty()) {
    writeAll(STDERR_FILENO, (host.leftMidRow(console) ? "\r\n" : "") + diagnostic(outcome.complaint));
  }
  // A break ends the program as Ctrl-C ends a command, so that a loop or a script around it
  // stops too; the sources after it are not run.
  if (outcome.end == RunEnd::typedBreak) endBySignal(SIGINT);
  return exitStatus(outcome);
}

/// Writes the text that the program's whole answer is (the help, the version) to standard
/// output; a write that fails ends the program as a failed transcript does.
int answerOnStandardOutput(std::string_view text) {
  const int err = writeAll(STDOUT_FILENO, text);
  if (err == 0) return exitStatus(RunOutcome{RunEnd::finished});
  if (err == EPIPE) endBySignal(SIGPIPE);
  const WriteFailure failure = describeWriteFailure(standardOutput, err);
  tell(failure.message);
  return failure.number.value;
}

/// Error 55 "File already open", told on standard error, when the log named on the command
/// line is one of its sources (by any name or link); nullopt when it is none.
std::optional<int> logIsASource(const CommandLine& commandLine) {
  const auto log = identityOfPath(commandLine.settings.logFile);
  if (!log) return std::nullopt;
  for (const std::string& source : commandLine.sources) {
    if (identityOfPath(source) != log) continue;
    tell(describeFailure(commandLine.settings.logFile, errors::fileAlreadyOpen, "the log is a source"));
    return errors::fileAlreadyOpen.value;
  }
  return std::nullopt;
}

/// Opens the log named `name` for writing from its start, or tells on standard error why
/// not; the error number is the exit status then.
std::variant<UniqueFd, int> openLog(const std::string& name) {
  UniqueFd log(::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666));
  if (log.valid()) return log;
  const int err = errno;
  const ErrorNumber number = hostFault(HostOperation::openingForWriting, err);
  tell(describeFailure(name, number, std::strerror(err)));
  return number.value;
}

}  // namespace

int runProgram(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  const CommandLine commandLine = parseCommandLine(
      std::vector<std::string>(argv + 1, argv + argc), ::isatty(STDIN_FILENO) != 0);
  switch (commandLine.request) {
    case Request::help:
      return answerOnStandardOutput(usageText());
    case Request::version:
      return answerOnStandardOutput(versionText());
    case Request::usageError:
      writeAll(STDERR_FILENO, commandLine.usageMessage + "\n" + usageHint());
      return exitStatus(RunOutcome{RunEnd::usageError});
    case Request::runs:
      break;
  }
  // One log for every run of this start, as standard output is; never one of its sources,
  // which opening it would empty.
  UniqueFd log;
  if (!commandLine.settings.logFile.empty()) {
    if (const auto status = logIsASource(commandLine)) return *status;
    auto opened = openLog(commandLine.settings.logFile);
    if (const int* status = std::get_if<int>(&opened)) return *status;
    log = std::move(std::get<UniqueFd>(opened));
  }
  // One rule for every run: no run takes a destination that an earlier one wrote, nor the
  // log, which this command line writes too.
  DestinationRule destinations(commandLine.settings.noClobber);
  struct stat logInfo {};
  if (log.valid() && ::fstat(log.get(), &logInfo) == 0) destinations.noteWritten(identityOf(logInfo));
  if (commandLine.sources.empty()) {
    return runOnce(commandLine.settings, optionAnswers(commandLine), std::nullopt, destinations,
                   log.get());
  }
  // Each source is a whole run with the same options; a failed run does not stop the rest.
  int status = 0;
  for (const std::string& source : commandLine.sources) {
    status = firstFailure(status, runOnce(commandLine.settings,
                                          answersForSource(commandLine, source), source,
                                          destinations, log.get()));
  }
  return status;
}
