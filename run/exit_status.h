#pragma once
// How a run of the program ends, and the exit status that tells it to the caller.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/run_error.h"

/// The end of one run (a signal's end is the signal's own and never reaches a status).
enum class RunEnd : std::uint8_t {
  finished,       ///< the normal end, a quit from the dialog, an abort by Esc
  typedBreak,     ///< a break typed at a question, or SIGINT: the program ends by SIGINT
  answersRanOut,  ///< standard input ended while a question waited
  errorReport,    ///< an error report, trapped or not
  usageError,     ///< the command line could not be read
  givenRefused,   ///< a question refused an answer given on the command line
};

struct RunOutcome {
  RunEnd end = RunEnd::finished;
  ErrorNumber error{0};  ///< the reported error, for RunEnd::errorReport
  std::string complaint = {};  ///< the line for standard error (without the program's name), if any
};

/// The exit status of `outcome`: 0, 1, 2, 130, or the number of the reported error.
int exitStatus(const RunOutcome& outcome);

/// The exit status of several runs: the first that is not 0, or 0.
int firstFailure(int statusSoFar, int nextStatus);

/// The exit statuses as the usage text lists them, one line each.
std::string exitStatusLines();
