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

/// What one line of the survey did to the reading.
enum class SurveyStep { goOn, done, aborted };

/// The survey's reading, line by line.
class Survey {
 public:
  Survey(Console& console, FileChannels& files) : console_(console), files_(files) {}

  /// Reads the source to its end, or until the indentation is 0, or until Esc.
  SurveyResult run() {
    SurveyStep step = SurveyStep::goOn;
    while (step == SurveyStep::goOn)
      step = atLine(lines::surveyRead, [this] { return nextLine(); });
    return SurveyResult{gauge_.minimumIndent(), step == SurveyStep::aborted};
  }

 private:
  /// The end test, the read, the look for Esc and the measure of one line.
  SurveyStep nextLine() {
    if (files_.atEndOfFile(sourceChannel)) return SurveyStep::done;
    files_.readLine(sourceChannel, line_);
    lineCount_ = nextLineNumber(lineCount_);
    if (isAbortKey(console_.pollKey())) return SurveyStep::aborted;
    const IndentStep step = gauge_.measure(line_.view());
    if (step == IndentStep::notMeasured) return SurveyStep::goOn;
    if (step == IndentStep::newMinimum) {
      reportNewMinimum(console_, lineCount_, gauge_.minimumIndent());
    }
    if (gauge_.settled()) return SurveyStep::done;
    console_.writeText(".");
    return SurveyStep::goOn;
  }

  Console& console_;
  FileChannels& files_;
  IndentGauge gauge_;
  std::int16_t lineCount_ = 0;
  Text line_;  ///< one buffer for every line
};
}  // namespace

SurveyResult surveyMargin(Console& console, Devices& devices, const Text& sourceSpec) {
  {
    const LineScope step(lines::surveyOpen);
    devices.files.openForReading(sourceChannel, sourceSpec);
  }
  console.endLine();
  console.writeText("Determining left margin: ");
  const SurveyResult result = Survey(console, devices.files).run();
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
