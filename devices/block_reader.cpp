#include "devices/block_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "devices/host_faults.h"
#include "base/run_error.h"
#include "base/byte_scan.h"

namespace {
constexpr std::uint8_t carriageReturn = 13;
constexpr std::uint8_t lineFeed = 10;
constexpr std::uint8_t zeroByte = 0;
constexpr std::uint8_t endOfDataByte = BlockReader::endOfDataByte;
// Zero bytes are dropped from a line and so do not count towards the longest text; without a
// bound of their own, a source of endless zero bytes (such as /dev/zero) would be read forever
// without a line ever ending. A line that takes more bytes than this from the file is error 5,
// like a line too long to hold.
constexpr std::size_t mostZeroBytesInLine = std::size_t{1} << 20;

/// The bytes that stop the copying of a run of ordinary bytes into a line.
constexpr std::array<bool, 256> specialBytes = [] {
  std::array<bool, 256> special{};
  for (const std::uint8_t byte : {carriageReturn, lineFeed, zeroByte, endOfDataByte}) {
    special[byte] = true;
  }
  return special;
}();

// Every special byte is below this, so that the scan passes over most text eight bytes at a
// time: most text holds no byte below 27 but its line ends.
constexpr unsigned aboveSpecial = endOfDataByte + 1;
static_assert(carriageReturn < aboveSpecial && lineFeed < aboveSpecial);

/// The first special byte in [from, to), or `to`.
const std::uint8_t* findSpecial(const std::uint8_t* from, const std::uint8_t* to) {
  return byte_scan::findStop<aboveSpecial>(from, to,
                                           [](std::uint8_t b) { return specialBytes[b]; });
}
}  // namespace

bool BlockReader::fillBlock() {
  ssize_t got = 0;
  do {
    got = ::read(fd_, block_.data(), block_.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) raiseError(hostFault(HostOperation::reading, errno));
  held_ = static_cast<std::size_t>(got);
  next_ = 0;
  endOfData_ = got == 0;
  return !endOfData_;
}

bool BlockReader::haveNextByte() {
  if (endOfData_) return false;
  if (next_ == held_ && !fillBlock()) return false;
  if (block_[next_] == endOfDataByte) endOfData_ = true;
  return !endOfData_;
}

std::size_t BlockReader::runLength(std::uint8_t byte) const {
  const auto* start = block_.data() + next_;
  return static_cast<std::size_t>(
      std::find_if(start, block_.data() + held_, [byte](std::uint8_t b) { return b != byte; }) -
      start);
}

std::string_view BlockReader::take(std::size_t count) {
  const std::string_view bytes(reinterpret_cast<const char*>(block_.data() + next_), count);
  next_ += count;
  return bytes;
}

void BlockReader::appendLineFeeds(Text& line) {
  while (haveByte() && block_[next_] == lineFeed) line.append(take(runLength(lineFeed)));
  // A carriage return right behind line feeds is data, not a line end.
  if (haveByte() && block_[next_] == carriageReturn) line.append(take(1));
}

Text BlockReader::readLine() {
  Text line;
  readLine(line);
  return line;
}

void BlockReader::readLine(Text& line) {
  if (!haveByte()) raiseError(errors::inputPastEndOfFile);
  line.clear();
  std::size_t dropped = 0;  // zero bytes left out of this line
  while (haveByte()) {
    const std::uint8_t* start = block_.data() + next_;
    const std::uint8_t* stop = findSpecial(start, block_.data() + held_);
    line.append(take(static_cast<std::size_t>(stop - start)));  // error 5 before it grows
    if (next_ == held_) continue;
    switch (block_[next_]) {
      case carriageReturn:
        ++next_;
        if (haveByte() && block_[next_] == lineFeed) ++next_;
        return;
      case lineFeed:
        appendLineFeeds(line);
        break;
      case zeroByte:
        dropped += take(runLength(zeroByte)).size();
        if (dropped > mostZeroBytesInLine) raiseError(errors::illegalFunctionCall);
        break;
      default:  // byte 26: haveByte ends the data
        break;
    }
  }
}
