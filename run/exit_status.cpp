/*
 * One table ties each way a run can end to its exit status and its help wording, so the status
 * returned and the status documented come from the same rows. An error report is the exception:
 * its row holds a marker, and the number comes from the outcome.
 */
#include "run/exit_status.h"

#include <algorithm>
#include <csignal>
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
    {RunEnd::answersRanOut, 1, "1", "standard input ended while a question waited"},
    {RunEnd::usageError, 2, "2", "the command line could not be read"},
    {RunEnd::givenRefused, 2, "2", "a question refused an answer given on the command line"},
    {RunEnd::errorReport, errorNumberStatus, "N",
     "the error number N after an error report (5, 6, 53, 61, 68, ...)"},
    {RunEnd::errorReport, errorNumberStatus, "58",
     "File already exists (-n), or a destination an earlier source wrote"},
    {RunEnd::typedBreak, 128 + SIGINT, "130",
     "a break (Ctrl-C, or SIGINT): ended by SIGINT"},
};

// Takes the first row for `end`, so the second errorReport row serves the help text alone. Every
// RunEnd value needs a row, because the search result is dereferenced without a check.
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
  // Folded over runs ending 0, 53, 2, this gives 53.
  return statusSoFar != 0 ? statusSoFar : nextStatus;
}

std::string exitStatusLines() {
  std::string lines;
  for (const StatusRow& row : statusTable) {
    std::string shown = row.shown;
    // Pads "0" to three columns so the meanings line up; a longer text would be cut.
    shown.resize(3, ' ');
    lines += "  ";
    lines += shown;
    lines += "  ";
    lines += row.meaning;
    lines += '\n';
  }
  lines += "  Any other signal that ends a process (SIGTERM, SIGHUP, ...) ends this one.\n";
  return lines;
}
