#include "devices/line_reader.h"

#include "base/run_error.h"

bool LineReader::refill() {
  rest_ = source_->nextBlock();
  return !rest_.empty();
}

bool LineReader::atEndOfBlocks() {
  while (rest_.empty()) {
    if (!refill()) return true;  // the block source stays at the end once it met it
    rest_ = rest_.subspan(splitter_.settle(rest_));
  }
  return rest_.front() == LineSplitter::endOfDataByte;
}

Text LineReader::readLine() {
  Text line;
  readLine(line);
  return line;
}

void LineReader::readLine(Text& line) {
  if (atEndOfData()) raiseError(errors::inputPastEndOfFile);
  line.clear();
  splitter_.beginLine();
  while (true) {
    const LineSplitter::Step step = splitter_.split(rest_, line);
    rest_ = rest_.subspan(step.used);
    switch (step.stop) {
      case LineSplitter::Stop::lineEnded:
      case LineSplitter::Stop::dataEnded:  // byte 26 stays, and so does the end of the data
        return;
      case LineSplitter::Stop::bytesUsedUp:
        if (!refill()) return;  // the end of the file ends the line
        break;
    }
  }
}
