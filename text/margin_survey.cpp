#include "text/margin_survey.h"

#include <cstddef>
#include <memory>
#include <string_view>

#include "base/answer_conversion.h"
#include "base/program_steps.h"
#include "base/questions.h"
#include "console/answer_line.h"
#include "console/console.h"
#include "devices/devices.h"
#include "devices/input_wait.h"
#include "devices/whole_file_encoding.h"
#include "text/characters.h"
#include "text/indent_gauge.h"
#include "text/source_lines.h"

namespace {
constexpr LineColumn defaultMargin{1};
constexpr LineColumn largestMargin{20};

/// The margin the source's text has now: the column after its common indentation, as the
/// console writes a number (the indentation is at most 256).
std::int16_t currentMargin(Columns minimumIndent) {
  return static_cast<std::int16_t>((LineColumn{1} + minimumIndent).value);
}

/// "Line 3 finds left margin to be 5  ", left open for the progress marks.
void reportNewMinimum(Console& console, std::int16_t lineCount, Columns minimumIndent) {
  console.endLine();
  console.writeText("Line");
  console.writeNumber(lineCount);
  console.writeText("finds left margin to be");
  console.writeNumber(currentMargin(minimumIndent));
  console.writeText(" ");
}

/// The progress marks, a mark for each measured line that does not settle the indentation.
/// They are written in runs: before each look at the display and the keys, before a report,
/// and at the end, however the reading ends, so that whoever sees the screen sees them all.
class ProgressMarks {
 public:
  explicit ProgressMarks(Console& console) : console_(console) {}
  ~ProgressMarks() {
    try {
      write();
    } catch (...) {  // only memory running out; the error on its way is the one to report
    }
  }
  ProgressMarks(const ProgressMarks&) = delete;
  ProgressMarks& operator=(const ProgressMarks&) = delete;

  void add() { ++waiting_; }
  /// Writes the waiting marks when the next poll looks.
  void writeBeforeLook() {
    if (console_.pollsBeforeLook() <= 0) write();
  }
  void write() {
    if (waiting_ == 0) return;
    console_.writeGlyphs('.', waiting_);
    waiting_ = 0;
  }

 private:
  Console& console_;
  std::size_t waiting_ = 0;
};

/// Reads the source to its end, or until the indentation is 0, or until Esc: each line
/// measured, a new minimum reported, a progress mark for every other measured line.
SurveyResult measureLines(Console& console, FileChannels& files, const TextRules& rules) {
  IndentGauge gauge(rules);
  ProgressMarks marks(console);
  Text line;  // the room of a line that cannot be viewed where it lies
  const bool aborted =
      readSourceLines(console, sourceReader(files, steps::surveyRead), steps::surveyRead, line, 0,
                      [&](std::string_view read, std::int16_t number) {
                        const IndentStep step = gauge.measure(read);
                        if (step == IndentStep::newMinimum) {
                          marks.write();
                          reportNewMinimum(console, number, gauge.minimumIndent());
                        }
                        if (gauge.settled()) return LineVerdict::enough;
                        if (step != IndentStep::notMeasured) marks.add();
                        marks.writeBeforeLook();
                        return LineVerdict::more;
                      });
  // A key typed before the end counts, whichever line the last batched look was at.
  return SurveyResult{gauge.minimumIndent(), aborted || isAbortKey(console.pollKeyNow())};
}

/// The smallest indentation of the source open on channel 1 under `rules`, read from its
/// start again without a word on the screen; Esc stops it as it stops the survey.
SurveyResult measureSilently(Console& console, FileChannels& files, const TextRules& rules) {
  IndentGauge gauge(rules);
  Text line;
  const bool aborted =
      readSourceLines(console, sourceReader(files, steps::surveyRead), steps::surveyRead, line, 0,
                      [&](std::string_view read, std::int16_t) {
                        gauge.measure(read);
                        return gauge.settled() ? LineVerdict::enough : LineVerdict::more;
                      });
  return SurveyResult{gauge.minimumIndent(), aborted};
}
}  // namespace

SurveyResult surveyMargin(Console& console, Devices& devices, const FileName& source,
                          const SurveyReading& reading) {
  SourceForm form;
  FileVersion sourceRead;
  {
    const StepScope step(steps::surveyOpen);
    try {
      form =
          devices.files.openForReading(sourceChannel, source, reading.lineEnds, reading.encoding);
    } catch (const InputWaitStopped&) {
      return SurveyResult{.aborted = true};  // Esc while the first block was waited for
    }
    sourceRead = devices.files.version(sourceChannel);
  }
  // Where the first bytes leave the encoding open, a regular file is read through for it
  // meanwhile, on a thread of its own; one no longer than those bytes was decided whole.
  std::unique_ptr<WholeFileEncoding> whole;
  const bool beyondTheWindow = sourceRead.size > static_cast<off_t>(encodingWindow);
  if (!form.encodingSettled && beyondTheWindow && devices.files.reader(sourceChannel).isRegular()) {
    whole = WholeFileEncoding::start(devices.files.readDescriptor(sourceChannel));
  }
  console.endLine();
  console.writeText("Determining left margin: ");
  SurveyResult result =
      measureLines(console, devices.files, TextRules{form.encoding, reading.tabStops});
  result.lineEnds = form.lineEnds;
  result.encoding = form.encoding;
  result.byteOrderMark = form.byteOrderMark;
  result.sourceRead = sourceRead;
  if (result.aborted) return result;  // the run frame closes the files on its way out
  if (whole) {
    result.encoding = whole->encoding();
    whole.reset();
    if (result.encoding != form.encoding) {
      // The lines were measured as the first bytes had them: again, as the whole file has them.
      {
        const StepScope step(steps::surveyOpen);
        devices.closeAllFiles();
        devices.files.openForReading(sourceChannel, source, reading.lineEnds,
                                     fixedChoice(result.encoding));
      }
      const SurveyResult again =
          measureSilently(console, devices.files, TextRules{result.encoding, reading.tabStops});
      result.minimumIndent = again.minimumIndent;
      result.aborted = again.aborted;
      if (result.aborted) return result;
    }
  }
  result.sourceBytes = devices.files.reader(sourceChannel).record();
  // The survey may have stopped early; the pass, opened on the same state, must still read
  // the file to the size it had then.
  if (sourceRead.size >= 0) result.sourceBytes.size = static_cast<std::uint64_t>(sourceRead.size);
  const StepScope step(steps::surveyClose);
  devices.closeAllFiles();
  return result;
}

LineColumn askMargin(Console& console, Columns minimumIndent) {
  console.endLine();
  console.endLine();
  console.writeText("The current left margin is");
  console.writeNumber(currentMargin(minimumIndent));
  console.endLine();
  const Text answer = askAnswer(console, questions::margin);
  if (answer.empty()) return defaultMargin;
  const StepScope step(steps::marginAnswer);
  const LineColumn margin{marginFromValue(numericValue(answer))};
  if (margin <= largestMargin) return margin;
  console.writeText("Left margin set to 20");
  console.endLine();
  console.endLine();
  return largestMargin;
}
