/*
 * Hands out lines from a file's blocks, with rest_ as the shared position: refill points it at a
 * fresh block, and each step of the splitter cuts the used bytes off its front. The check for the
 * end of the data comes before a line is gathered, as it also takes a line feed left over from the
 * block before.
 */
#include "devices/line_reader.h"

#include <bit>
#include <optional>

#include "base/run_error.h"

namespace {
constexpr std::uint8_t carriageReturn = LineSplitter::carriageReturn;
constexpr std::uint8_t lineFeed = LineSplitter::lineFeed;
constexpr std::uint8_t endOfDataByte = LineSplitter::endOfDataByte;
}  // namespace

bool LineReader::refill() {
  block_ = source_->nextBlock();
  rest_ = block_;
  marked_ = false;
  return !rest_.empty();
}

bool LineReader::atEndOfBlocks() {
  // Settling can use up a whole block, one that holds just the line feed of a carriage return
  // ending the previous block, so the next is fetched too.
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
  if (atEndOfData()) raisePastEnd();
  gatherLine(line);
}

void LineReader::raisePastEnd() {
  raiseError(errors::inputPastEndOfFile);
}

void LineReader::markBlock() {
  if (rule_ == LineEndRule::dos) {
    // Line feeds are marked here although they end no line by themselves, so that wholeLineInBlock
    // leaves a line holding one to the splitter.
    byte_scan::markAll<carriageReturn, lineFeed, 0, endOfDataByte>(block_.data(), block_.size(),
                                                                   marks_.data());
  } else {
    byte_scan::markAll<lineFeed, 0, endOfDataByte>(block_.data(), block_.size(), marks_.data());
  }
  marked_ = true;
}

std::string_view LineReader::gatherInto(Text& room) {
  gatherLine(room);
  return room.view();
}

void LineReader::gatherLine(Text& line) {
  if (!hintsUnixRule_) return splitLine(line);
  try {
    splitLine(line);
  } catch (const RunError& error) {
    const bool heldFeeds = line.view().find(static_cast<char>(lineFeed)) != std::string_view::npos;
    if (error.number() != errors::illegalFunctionCall || !heldFeeds) throw;
    throw error.withHint(ErrorHint::readByLineFeeds);
  }
}

void LineReader::splitLine(Text& line) {
  line.clear();
  splitter_.beginLine();
  // When "ab" closes one block and "cd" with its line end opens the next, the first pass appends
  // "ab", refill succeeds and the second completes "abcd".
  while (true) {
    const LineSplitter::Step step = splitter_.split(rest_, line);
    rest_ = rest_.subspan(step.used);
    // A line end, or byte 26 (which stays, and so does the end of the data), ends the line;
    // so does the end of the file.
    if (step.stop != LineSplitter::Stop::bytesUsedUp || !refill()) return;
  }
}
