#include "devices/line_reader.h"

#include <bit>
#include <optional>

#include "base/run_error.h"

namespace {
constexpr std::uint8_t carriageReturn = LineSplitter::carriageReturn;
constexpr std::uint8_t lineFeed = LineSplitter::lineFeed;
constexpr std::uint8_t endOfDataByte = LineSplitter::endOfDataByte;

/// Marks the bytes of `block` that end or break up a line under `rule` into `marks`.
void markBlock(ByteBlock block, LineEndRule rule, std::uint64_t* marks) {
  if (rule == LineEndRule::dos) {
    byte_scan::markAll<carriageReturn, lineFeed, 0, endOfDataByte>(block.data(), block.size(),
                                                                   marks);
  } else {
    byte_scan::markAll<lineFeed, 0, endOfDataByte>(block.data(), block.size(), marks);
  }
}
}  // namespace

bool LineReader::refill() {
  block_ = source_->nextBlock();
  rest_ = block_;
  marked_ = false;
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
  gatherLine(line);
}

std::string_view LineReader::readLineView(Text& room) {
  if (atEndOfData()) raiseError(errors::inputPastEndOfFile);
  if (const std::optional<std::string_view> whole = wholeLineInBlock()) return *whole;
  gatherLine(room);
  return room.view();
}

std::optional<std::string_view> LineReader::wholeLineInBlock() {
  // atEndOfData has settled a pending line feed and left bytes in rest_.
  const auto start = static_cast<std::size_t>(rest_.data() - block_.data());
  const std::size_t size = block_.size();
  if (!marked_) {
    markBlock(block_, rule_, marks_.data());
    marked_ = true;
  }
  std::size_t word = start / byte_scan::markBytes;
  std::uint64_t marks = marks_[word] & (~std::uint64_t{0} << (start % byte_scan::markBytes));
  while (marks == 0) {
    // No mark left: the line goes on past the block.
    if (++word == byte_scan::markWordsFor(size)) return std::nullopt;
    marks = marks_[word];
  }
  const std::size_t stop = word * byte_scan::markBytes + std::countr_zero(marks);
  std::size_t next = stop + 1;
  if (rule_ == LineEndRule::dos) {
    // A carriage return at the block's end leaves its line feed to the splitter.
    if (block_[stop] != carriageReturn || next == size) return std::nullopt;
    if (block_[next] == lineFeed) ++next;
  } else if (block_[stop] != lineFeed) {
    return std::nullopt;
  }
  if (stop - start > Text::maxLength) return std::nullopt;  // error 5, raised by the splitter
  rest_ = block_.subspan(next);
  return std::string_view(reinterpret_cast<const char*>(block_.data() + start), stop - start);
}

void LineReader::gatherLine(Text& line) {
  line.clear();
  splitter_.beginLine();
  while (true) {
    const LineSplitter::Step step = splitter_.split(rest_, line);
    rest_ = rest_.subspan(step.used);
    // A line end, or byte 26 (which stays, and so does the end of the data), ends the line;
    // so does the end of the file.
    if (step.stop != LineSplitter::Stop::bytesUsedUp || !refill()) return;
  }
}
