#include "text/margin_survey.h"

#include "base/answer_conversion.h"
#include "base/program_lines.h"
#include "base/questions.h"
#include "console/answer_line.h"
#include "console/console.h"
#include "devices/devices.h"
#include "text/abort_key.h"
#include "text/characters.h"
#include "text/indent_gauge.h"

namespace {
constexpr std::int16_t defaultMargin = 1;
constexpr std::int16_t largestMargin = 20;

/// "Line 3 finds left margin to be 5  ", left open for the progress marks.
void reportNewMinimum(Console& console, std::int16_t lineCount, std::int16_t minimumIndent) {
  console.endLine();
  console.writeText("Line");
  console.writeNumber(lineCount);
  console.writeText("finds left margin to be");
  console.writeNumber(static_cast<std::int16_t>(minimumIndent + 1));
  console.writeText(" ");
}

/// Reads the source to its end, or until the indentation is 0, or until Esc.
SurveyResult measureLines(Console& console, FileChannels& files) {
  IndentGauge gauge;
  std::int16_t lineCount = 0;
  Text line;  // one buffer for every line
  while (true) {
    const LineScope reading(lines::surveyRead);
    if (files.atEndOfFile(sourceChannel)) break;
    files.readLine(sourceChannel, line);
    lineCount = nextLineNumber(lineCount);
    if (isAbortKey(console.pollKey())) return SurveyResult{gauge.minimumIndent(), true};
    const IndentStep step = gauge.measure(line.view());
    if (step == IndentStep::notMeasured) continue;
    if (step == IndentStep::newMinimum) reportNewMinimum(console, lineCount, gauge.minimumIndent());
    if (gauge.settled()) break;
    console.writeText(".");
  }
  return SurveyResult{gauge.minimumIndent(), false};
}
}  // namespace

SurveyResult surveyMargin(Console& console, Devices& devices, const Text& sourceSpec) {
  {
    const LineScope step(lines::surveyOpen);
    devices.files.openForReading(sourceChannel, sourceSpec);
  }
  console.endLine();
  console.writeText("Determining left margin: ");
  const SurveyResult result = measureLines(console, devices.files);
  if (result.aborted) return result;  // the run frame closes the files on its way out
  const LineScope step(lines::surveyClose);
  devices.closeAllFiles();
  return result;
}

std::int16_t askMargin(Console& console, std::int16_t minimumIndent) {
  console.endLine();
  console.endLine();
  console.writeText("The current left margin is");
  console.writeNumber(static_cast<std::int16_t>(minimumIndent + 1));
  console.endLine();
  const Text answer = askAnswer(console, questions::margin);
  if (answer.empty()) return defaultMargin;
  const LineScope step(lines::marginAnswer);
  const std::int16_t margin = marginFromValue(numericValue(answer));
  if (margin <= largestMargin) return margin;
  console.writeText("Left margin set to 20");
  console.endLine();
  console.endLine();
  return largestMargin;
}
