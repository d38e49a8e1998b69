#pragma once
// The reading that the survey and the pass share: the source line by line, each line counted
// and followed by a look for Esc before it is handled, all under the read step's line; for a
// regular file, the lines worked out ahead on a thread of their own.

#include <cstdint>
#include <string_view>

#include "base/program_steps.h"
#include "base/bounded_text.h"
#include "console/console.h"
#include "devices/file_channels.h"
#include "devices/input_wait.h"
#include "text/abort_key.h"
#include "text/characters.h"
#include "text/line_batch.h"
#include "text/lines_ahead.h"

/// What the handling of one line asks of the reading.
enum class LineVerdict { more, enough };

/// Where the reading of one line leaves the loop.
enum class LineStep { goOn, ended, aborted };

/// The reader of sourceChannel, looked up once under program line `readStep` (where a
/// channel that is not open raises its error).
inline LineReader& sourceReader(FileChannels& files, ProgramStep readStep) {
  return atStep(readStep, [&]() -> LineReader& { return files.reader(sourceChannel); });
}

/// The look for Esc before a line is handled, then its handling (`take()`, a LineVerdict).
template <typename Take>
LineStep takeUnlessEsc(Console& console, Take&& take) {
  if (isAbortKey(console.pollKey())) return LineStep::aborted;
  return take() == LineVerdict::more ? LineStep::goOn : LineStep::ended;
}

/// Reads the lines of `reader` under program line `readStep` and hands each to
/// `handle(line, number)` as a std::string_view valid for that call (numbers on from
/// `lastNumber`, 16-bit, wrapping); a line that cannot be viewed where it was read is gathered
/// into `room`. The reading stops at the end of the data, when `handle` has had enough, or at
/// Esc, which leaves the line read with it alone. True when Esc stopped it.
template <typename Handle>
bool readSourceLines(Console& console, LineReader& reader, ProgramStep readStep, Text& room,
                     std::int16_t lastNumber, Handle&& handle) {
  std::int16_t number = lastNumber;
  const auto nextLine = [&] {
    std::string_view line;
    try {
      if (reader.atEndOfData()) return LineStep::ended;
      line = reader.readLineView(room);
    } catch (const InputWaitStopped&) {
      return LineStep::aborted;  // Esc while the source had nothing to give
    }
    number = nextLineNumber(number);
    return takeUnlessEsc(console, [&] { return handle(line, number); });
  };
  LineStep step = LineStep::goOn;
  while (step == LineStep::goOn) step = atStep(readStep, nextLine);
  return step == LineStep::aborted;
}

/// As readSourceLines, with each line worked out by `work` (see lines_ahead.h) before
/// `handle(batch, line)` takes its record: ahead of the taking, on a thread of its own, where
/// the source allows it, else line by line. The reading stops where `handle` has had enough,
/// where the work ends a batch or at Esc; what the reading or the work met is raised when its
/// line comes. True when Esc stopped it.
template <typename Work, typename Handle>
bool readSourceLinesAhead(Console& console, FileChannels& files, ProgramStep readStep, Text& room,
                          Work& work, Handle&& handle) {
  using Batch = LineBatch<typename Work::Line>;
  std::int16_t number = 0;
  LineReader& reader = sourceReader(files, readStep);
  if (reader.readsAhead()) {
    const off_t sourceBytes = files.version(sourceChannel).size;
    if (const auto ahead = LinesAhead<Work>::start(
            reader, work, readStep, number, LinesAhead<Work>::layoutPlanHere(work, sourceBytes))) {
      while (true) {
        const Batch& batch = ahead->next();
        for (const auto& line : batch.lines) {
          number = line.number;
          const LineStep step = atStep(readStep, [&] {
            return takeUnlessEsc(console, [&] { return handle(batch, line); });
          });
          if (step != LineStep::goOn) return step == LineStep::aborted;
        }
        if (batch.failure) raiseAgain(batch.failure, batch.failureLine);
        if (batch.dataEnded) break;
        if (batch.ended) return false;  // the work needs no more lines
      }
    }
  }
  // Line by line: a source read only as its lines are used. After lines read ahead, this
  // meets the end of the data the thread met, and nothing more.
  Batch batch;
  return readSourceLines(console, reader, readStep, room, number,
                         [&](std::string_view line, std::int16_t lineNumber) {
                           batch.clear();
                           work.prepare(line, lineNumber, batch);
                           const LineVerdict verdict = handle(batch, batch.lines.front());
                           return batch.ended ? LineVerdict::enough : verdict;
                         });
}
