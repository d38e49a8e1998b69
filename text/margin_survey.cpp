#include "text/margin_survey.h"

#include <cstddef>
#include <optional>
#include <string_view>

#include "base/answer_conversion.h"
#include "base/program_lines.h"
#include "base/questions.h"
#include "console/answer_line.h"
#include "console/console.h"
#include "devices/devices.h"
#include "devices/input_wait.h"
#include "text/characters.h"
#include "text/indent_gauge.h"
#include "text/source_lines.h"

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

/// The other encoding's rules, for the gauge that measures the lines as the whole source may
/// yet have them read.
TextRules otherEncoding(const TextRules& rules) {
  const TextEncoding other =
      rules.encoding == TextEncoding::utf8 ? TextEncoding::cp437 : TextEncoding::utf8;
  return TextRules{other, rules.tabStops};
}

/// Reads the source to its end, or until the indentation is 0, or until Esc: each line
/// measured, a new minimum reported, a progress mark for every other measured line. Where the
/// encoding of the whole source is still to be found (`rules` then the first bytes' guess),
/// the reading goes on to the end of the data unless the encoding is settled earlier and its
/// measure is 0; the lines are measured under the other encoding too from the first block
/// with a byte above 127 on (before it both measure alike). The result is the measure of
/// the encoding found, which it holds.
SurveyResult measureLines(Console& console, FileChannels& files, const TextRules& rules) {
  IndentGauge gauge(rules);
  ProgressMarks marks(console);
  LineReader& reader = sourceReader(files, lines::surveyRead);
  const WholeSourceEncoding* whole = reader.wholeEncoding();
  std::optional<IndentGauge> other;  // from the first byte above 127 on
  const auto found = [&]() -> const IndentGauge& {
    return other && whole->encoding() != rules.encoding ? *other : gauge;
  };
  // Whether the encoding, and the measure under it, can change no more.
  const auto settled = [&] {
    if (whole == nullptr) return gauge.settled();
    if (!whole->settled()) return false;
    return found().settled();
  };
  Text line;  // the room of a line that cannot be viewed where it lies
  const bool aborted =
      readSourceLines(console, reader, lines::surveyRead, line, 0,
                      [&](std::string_view read, std::int16_t number) {
                        if (whole != nullptr && !other && whole->metHighByte()) {
                          other.emplace(gauge.goingOnUnder(otherEncoding(rules)));
                        }
                        if (other && !other->settled()) other->measure(read);
                        if (gauge.settled()) return settled() ? LineVerdict::enough
                                                              : LineVerdict::more;
                        const IndentStep step = gauge.measure(read);
                        if (step == IndentStep::newMinimum) {
                          marks.write();
                          reportNewMinimum(console, number, gauge.minimumIndent());
                        }
                        if (gauge.settled()) return settled() ? LineVerdict::enough
                                                              : LineVerdict::more;
                        if (step != IndentStep::notMeasured) marks.add();
                        marks.writeBeforeLook();
                        return LineVerdict::more;
                      });
  // A key typed before the end counts, whichever line the last batched look was at.
  SurveyResult result{found().minimumIndent(), aborted || isAbortKey(console.pollKeyNow())};
  result.encoding = whole != nullptr ? whole->encoding() : rules.encoding;
  return result;
}
}  // namespace

SurveyResult surveyMargin(Console& console, Devices& devices, const FileName& source,
                          const SurveyReading& reading) {
  SourceForm form;
  FileVersion sourceRead;
  {
    const LineScope step(lines::surveyOpen);
    try {
      form = devices.files.openForReading(sourceChannel, source, reading.lineEnds,
                                          reading.encoding);
    } catch (const InputWaitStopped&) {
      return SurveyResult{.aborted = true};  // Esc while the first block was waited for
    }
    sourceRead = devices.files.version(sourceChannel);
  }
  console.endLine();
  console.writeText("Determining left margin: ");
  SurveyResult result =
      measureLines(console, devices.files, TextRules{form.encoding, reading.tabStops});
  result.lineEnds = form.lineEnds;
  result.byteOrderMark = form.byteOrderMark;
  result.sourceRead = sourceRead;
  if (result.aborted) return result;  // the run frame closes the files on its way out
  result.sourceBytes = devices.files.reader(sourceChannel).record();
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
