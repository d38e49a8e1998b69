#include "run/session.h"

#include <unistd.h>

#include <csignal>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/questions.h"
#include "base/write_all.h"
#include "console/break_request.h"
#include "console/console.h"
#include "signals/signal_table.h"
#include "signals/termination_request.h"
#include "devices/destination_rule.h"
#include "devices/devices.h"
#include "failure/error_report.h"
#include "failure/failure_trap.h"
#include "run/command_line.h"
#include "run/dialog_record.h"
#include "run/exit_status.h"
#include "run/given_answer_keys.h"
#include "run/host_console.h"
#include "run/run_frame.h"

namespace {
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
  for (const QuestionName& row : questionNames) {
    if (row.prompt == prompt) return row.name;
  }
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

/// What every file run of the session shares.
struct SessionParts {
  Console& console;
  GivenAnswerKeys& keys;
  DialogRecord& dialog;
  DestinationRule& destinations;
  const RunSettings& settings;
};

/// One file run to its end: the normal end, or the error report or the break with the key
/// prompt. A signal that ends the run leaves as TerminationRequest, its files closed and
/// its printout stopped.
RunOutcome runFile(SessionParts& session, const std::optional<std::string>& source) {
  Devices devices{{}, Printer(printerSinkFromEnvironment())};
  devices.files.followDestinationRule(session.destinations);
  if (session.settings.filter) devices.files.useStandardStreams(std::string(standardInputSource));
  const KeyWait wait = session.settings.answerEverything ? KeyWait::never : KeyWait::atTerminal;
  Console& console = session.console;
  FailureTrap trap;
  RunFilesShown shown;
  try {
    try {
      runFrame(console, devices, trap, session.settings, shown, session.dialog, source);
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
      return breakOutcome(session.keys);
    } catch (const RunError& error) {
      writeErrorReport(console, error);
      closeQuietly(devices);
      keyPrompt(console, wait);
      return RunOutcome{RunEnd::errorReport, error.number(),
                        errorLine(error, nameOfSubject(error, shown))};
    }
  } catch (const TerminationRequest&) {
    // A signal that ends the run (SIGTERM, SIGHUP, SIGQUIT, ...), a lost terminal or a
    // transcript nothing takes any more, at any point, the key prompt included.
    closeQuietly(devices);
    devices.printer.stopJob();  // the printout is lost with the run: no spooler outlives it
    throw;
  }
}

/// The answers given ahead to the run on `source`: the options' and, once the first
/// source's dialog is over, its record's in place of the options' for those questions.
std::vector<GivenAnswer> answersOfRun(const std::vector<GivenAnswer>& options,
                                      const DialogRecord& dialog,
                                      const std::optional<std::string>& source) {
  std::vector<GivenAnswer> answers = dialog.answers();
  for (const GivenAnswer& option : options) {
    if (!dialog.complete || !holdsForEverySource(option.question)) answers.push_back(option);
  }
  if (source) answers.push_back(sourceAnswer(*source));
  return answers;
}

/// The lines for standard error, told at once when no terminal is held, else kept until
/// it is given back (a line written meanwhile would be drawn over).
class Complaints {
 public:
  explicit Complaints(bool held) : held_(held) {}
  void add(const HostConsole& host, const Console& console, const std::string& complaint) {
    if (complaint.empty()) return;
    if (!held_) {
      writeAll(STDERR_FILENO, (host.leftMidRow(console) ? "\r\n" : "") + diagnostic(complaint));
      return;
    }
    kept_.push_back(diagnostic(complaint));
  }
  /// Tells the lines kept, once the terminal is given back.
  void tellKept(const HostConsole& host, const Console& console) {
    if (kept_.empty()) return;
    std::string lines = host.leftMidRow(console) ? "\r\n" : "";
    for (const std::string& line : kept_) lines += line;
    writeAll(STDERR_FILENO, lines);
    kept_.clear();
  }

 private:
  bool held_;
  std::vector<std::string> kept_;
};
}  // namespace

int runSession(const CommandLine& commandLine, DestinationRule& destinations, int logFd) {
  const RunSettings& settings = commandLine.settings;
  HostConsole host(settings, logFd);
  GivenAnswerKeys keys(host.keys(), {}, settings.answerEverything);
  Console console(host.display(), keys);
  DialogRecord dialog;
  keys.keepRecord(&dialog);
  SessionParts session{console, keys, dialog, destinations, settings};
  const std::vector<GivenAnswer> options = optionAnswers(commandLine);

  std::vector<std::optional<std::string>> sources(commandLine.sources.begin(),
                                                  commandLine.sources.end());
  if (sources.empty()) sources.emplace_back(std::nullopt);  // the run asks for its source
  Complaints complaints(host.holdsTerminal());
  std::optional<TerminationRequest> ending;
  int status = 0;
  bool broken = false;
  for (const std::optional<std::string>& source : sources) {
    keys.startSource(answersOfRun(options, dialog, source));
    RunOutcome outcome;
    try {
      outcome = runFile(session, source);
      // A signal that ends the run and came after the last key read (SIGPIPE from the
      // reader of standard output gone) still ends it, before anything is told.
      checkTermination();
    } catch (const TerminationRequest& request) {
      ending = request;
      break;
    }
    complaints.add(host, console, outcome.complaint);
    status = firstFailure(status, exitStatus(outcome));
    // A break ends the program as Ctrl-C ends a command, so that a loop or a script around
    // it stops too; the sources after it are not run. A failed run does not stop the rest.
    if (outcome.end == RunEnd::typedBreak) {
      broken = true;
      break;
    }
  }
  if (ending) {
    try {
      console.flush();  // what the other outputs of the transcript still take
    } catch (const TerminationRequest&) {
    }
  }
  host.restore();
  complaints.tellKept(host, console);
  if (ending) {
    if (ending->signalNumber() != 0) endBySignal(ending->signalNumber());
    writeAll(STDERR_FILENO, diagnostic(ending->message()));
    return ending->exitStatus();
  }
  if (broken) endBySignal(SIGINT);
  return status;
}
