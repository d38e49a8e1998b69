#include "failure/error_report.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>
#include <thread>

#include "base/ascii.h"
#include "base/error_messages.h"
#include "base/program_steps.h"
#include "base/line_end.h"
#include "base/message_quoting.h"
#include "console/console.h"

namespace {
// The module field is written whole: the name and its trailing blank.
constexpr std::string_view moduleName = "KORVA3H ";
// The code location of a failing step: this fixed base, and the step's program line as the
// offset, so that every step has its own location and a run repeats it exactly.
constexpr std::uint16_t codeBase = 0x0F3A;
constexpr std::string_view promptText = "Hit any key to return to system";
// Long enough for keys still bouncing from the last answer to arrive and be discarded.
constexpr auto promptPause = std::chrono::milliseconds(300);

/// Plain text after the last frame, where the console's display puts it (standard output,
/// and a log).
void writeOut(Console& console, std::string_view bytes) {
  console.display().writeAfterLastFrame(bytes);
}

struct LineSubject {
  ProgramStep line;
  ErrorSubject subject;
};

// The file each step works on; the closing steps, which close every file, leave it to the
// file that failed to say.
constexpr LineSubject lineSubjects[] = {
    {steps::printerHeading, ErrorSubject::printer},
    {steps::surveyOpen, ErrorSubject::source},
    {steps::surveyRead, ErrorSubject::source},
    {steps::surveyClose, ErrorSubject::source},
    {steps::passOpen, ErrorSubject::source},
    {steps::passRead, ErrorSubject::source},
    {steps::echo, ErrorSubject::source},  // the layout of a source line
    {steps::spaceBreak, ErrorSubject::source},
    {steps::hardBreak, ErrorSubject::source},
    {steps::destinationOpen, ErrorSubject::destination},
    {steps::fileWrite, ErrorSubject::destination},
    {steps::printing, ErrorSubject::printer},
};

std::string hex4(std::uint16_t value) {
  char digits[5];
  std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(value));
  return digits;
}
}  // namespace

std::string formatErrorReport(ErrorNumber number, ProgramStep line) {
  const auto offset = static_cast<std::uint16_t>(line.value);
  std::string report(crlf);
  report += errorMessage(number);
  report += " in ";
  report += "line " + std::to_string(offset) + " of ";
  report += "module ";
  report += moduleName;
  report += " at address " + hex4(codeBase) + ":" + hex4(offset);
  report += crlf;
  return report;
}

ErrorSubject subjectOf(const RunError& error) {
  if (error.subject() != ErrorSubject::none) return error.subject();
  const auto* found =
      std::find_if(std::begin(lineSubjects), std::end(lineSubjects),
                   [&error](const LineSubject& row) { return row.line == error.line(); });
  return found == std::end(lineSubjects) ? ErrorSubject::none : found->subject;
}

namespace {
struct HintText {
  ErrorHint hint;
  std::string_view text;
  /// Whether the line for standard error tells it too (what went wrong, not a way out).
  bool onStandardError;
};

constexpr HintText hintTexts[] = {
    {ErrorHint::readByLineFeeds,
     "The file holds line feeds: --line-ends=unix reads it by its line feeds", false},
    {ErrorHint::spoolerReadTerminal, "The printer's spooler stopped to read the terminal", true},
    {ErrorHint::spoolerWroteTerminal, "The printer's spooler stopped to write to the terminal",
     true},
    {ErrorHint::spoolerStopped, "The printer's spooler was stopped", true},
};

const HintText* hintText(ErrorHint hint) {
  const auto* found = std::find_if(std::begin(hintTexts), std::end(hintTexts),
                                   [hint](const HintText& row) { return row.hint == hint; });
  return found == std::end(hintTexts) ? nullptr : found;
}
}  // namespace

std::string errorLine(const RunError& error, std::string_view name) {
  std::string line = name.empty() ? std::string() : quotedForMessage(name) + ": ";
  line += errorMessage(error.number());
  line += " (error " + std::to_string(error.number().value) + " in line " +
          std::to_string(error.line().value) + ")";
  if (error.systemError() != 0) line += std::string(": ") + std::strerror(error.systemError());
  if (const HintText* hint = hintText(error.hint()); hint && hint->onStandardError) {
    std::string told(hint->text);
    told.front() = ascii::lower(told.front());
    line += ": " + told;
  }
  return line;
}

std::string formatErrorHint(ErrorHint hint) {
  const HintText* found = hintText(hint);
  return found == nullptr ? std::string() : std::string(found->text) + std::string(crlf);
}

void writeErrorReport(Console& console, const RunError& error) {
  console.releaseForReport();
  if (!console.display().showsReports()) return;
  writeOut(console, formatErrorReport(error.number(), error.line()) + formatErrorHint(error.hint()));
}

void keyPrompt(Console& console, KeyWait wait) {
  console.releaseForReport();
  if (wait == KeyWait::atTerminal && console.display().showsReports() &&
      ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
    writeOut(console, crlf);
    writeOut(console, promptText);
    std::this_thread::sleep_for(promptPause);
    console.discardKeysQuietly();
    console.waitKeyQuietly();
    writeOut(console, crlf);
  }
}
