#pragma once
// The reading that the survey and the pass share: the source line by line, each line counted
// and followed by a look for Esc before it is handled, all under the read step's line.

#include <cstdint>
#include <string_view>

#include "base/program_lines.h"
#include "base/text.h"
#include "console/console.h"
#include "devices/file_channels.h"
#include "text/abort_key.h"
#include "text/characters.h"

/// What the handling of one line asks of the reading.
enum class LineVerdict { more, enough };

/// Reads the lines of sourceChannel under program line `readStep` and hands each to
/// `handle(line, number)` as a std::string_view valid for that call (numbers on from
/// `lastNumber`, 16-bit, wrapping); a line that cannot be viewed where it was read is gathered
/// into `room`. The reading stops at the end of the data, when `handle` has had enough, or at
/// Esc, which leaves the line read with it alone. True when Esc stopped it.
template <typename Handle>
bool readSourceLines(Console& console, FileChannels& files, ProgramLine readStep, Text& room,
                     std::int16_t lastNumber, Handle&& handle) {
  enum class Step { goOn, ended, aborted };
  std::int16_t number = lastNumber;
  const auto nextLine = [&] {
    if (files.atEndOfFile(sourceChannel)) return Step::ended;
    const std::string_view line = files.readLineView(sourceChannel, room);
    number = nextLineNumber(number);
    if (isAbortKey(console.pollKey())) return Step::aborted;
    return handle(line, number) == LineVerdict::more ? Step::goOn : Step::ended;
  };
  Step step = Step::goOn;
  while (step == Step::goOn) step = atLine(readStep, nextLine);
  return step == Step::aborted;
}
