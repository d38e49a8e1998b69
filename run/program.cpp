#include "run/program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error_messages.h"
#include "base/write_all.h"
#include "signals/signal_table.h"
#include "devices/destination_rule.h"
#include "devices/file_identity.h"
#include "devices/host_faults.h"
#include "devices/unique_fd.h"
#include "run/command_line.h"
#include "run/exit_status.h"
#include "run/session.h"

namespace {
constexpr std::string_view messagePrefix = "vuzoviraz: ";
constexpr std::string_view standardOutput = "standard output";

/// Tells `message` on standard error, as one line after the program's name.
void tell(std::string_view message) {
  writeAll(STDERR_FILENO, std::string(messagePrefix) + std::string(message) + "\n");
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
  return runSession(commandLine, destinations, log.get());
}
