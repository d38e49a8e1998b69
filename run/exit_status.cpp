#include "run/exit_status.h"

#include <algorithm>
#include <iterator>

namespace {
/// A status of 0 tells success; the number of a reported error stands for itself.
constexpr int errorNumberStatus = -1;

struct StatusRow {
  RunEnd end;
  int status;
  const char* shown;  ///< the status as the usage text writes it
  const char* meaning;
};

constexpr StatusRow statusTable[] = {
    {RunEnd::finished, 0, "0", "normal end, quit from a question, or processing aborted by Esc"},
    {RunEnd::typedBreak, 0, "0", "a break (Ctrl-C) typed at a question"},
    {RunEnd::answersRanOut, 1, "1", "standard input ended while a question waited"},
    {RunEnd::usageError, 2, "2", "the command line could not be read"},
    {RunEnd::errorReport, errorNumberStatus, "N",
     "the error number N after an error report (5, 6, 53, 58, 61, 68, ...)"},
};

const StatusRow& rowOf(RunEnd end) {
  return *std::find_if(std::begin(statusTable), std::end(statusTable),
                       [end](const StatusRow& row) { return row.end == end; });
}
}  // namespace

int exitStatus(const RunOutcome& outcome) {
  const int status = rowOf(outcome.end).status;
  return status == errorNumberStatus ? outcome.error.value : status;
}

int firstFailure(int statusSoFar, int nextStatus) {
  return statusSoFar != 0 ? statusSoFar : nextStatus;
}

std::string exitStatusLines() {
  std::string lines;
  for (const StatusRow& row : statusTable) {
    lines += "  ";
    lines += row.shown;
    lines += "  ";
    lines += row.meaning;
    lines += '\n';
  }
  lines += "  A signal that ends a process (SIGTERM, SIGHUP, ...) ends it by that signal.\n";
  return lines;
}
