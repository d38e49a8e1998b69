#include "devices/line_splitter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "base/byte_find.h"
#include "base/run_error.h"

namespace {
constexpr std::uint8_t carriageReturn = LineSplitter::carriageReturn;
constexpr std::uint8_t lineFeed = LineSplitter::lineFeed;
constexpr std::uint8_t zeroByte = 0;
constexpr std::uint8_t endOfDataByte = LineSplitter::endOfDataByte;
// Zero bytes are dropped from a line and so do not count towards the longest text; without a
// bound of their own, a source of endless zero bytes (such as /dev/zero) would be read forever
// without a line ever ending. A line that takes more bytes than this from the file is error 5,
// like a line too long to hold.
constexpr std::size_t mostZeroBytesInLine = std::size_t{1} << 20;

using SpecialBytes = std::array<bool, 256>;

/// The bytes that stop the copying of a run of ordinary bytes into a line, under a rule
/// whose line ends are `lineEnds`.
constexpr SpecialBytes specialBytes(std::initializer_list<std::uint8_t> lineEnds) {
  SpecialBytes special{};
  for (const std::uint8_t byte : lineEnds) special[byte] = true;
  special[zeroByte] = true;
  special[endOfDataByte] = true;
  return special;
}
constexpr SpecialBytes dosSpecial = specialBytes({carriageReturn, lineFeed});
constexpr SpecialBytes unixSpecial = specialBytes({lineFeed});

// Every special byte is below this, so that the scan passes over most text many bytes at a
// time: most text holds no byte below 27 but its line ends.
constexpr unsigned aboveSpecial = endOfDataByte + 1;
static_assert(carriageReturn < aboveSpecial && lineFeed < aboveSpecial);

/// The first special byte of `special` in [from, to), or `to`.
template <const SpecialBytes& special>
const std::uint8_t* findSpecial(const std::uint8_t* from, const std::uint8_t* to) {
  return byte_scan::findStop<aboveSpecial>(from, to, [](std::uint8_t b) { return special[b]; });
}

void append(Text& line, const std::uint8_t* from, const std::uint8_t* to) {
  line.append(std::string_view(reinterpret_cast<const char*>(from),
                               static_cast<std::size_t>(to - from)));
}

const std::uint8_t* endOfRun(const std::uint8_t* at, const std::uint8_t* end, std::uint8_t byte) {
  return std::find_if(at, end, [byte](std::uint8_t b) { return b != byte; });
}
}  // namespace

const std::uint8_t* LineSplitter::afterFeeds(const std::uint8_t* at, const std::uint8_t* end,
                                             Text& line) {
  const std::uint8_t* const runEnd = endOfRun(at, end, lineFeed);
  append(line, at, runEnd);
  inFeeds_ = runEnd == end;  // the run may go on in the next block
  if (inFeeds_ || *runEnd != carriageReturn) return runEnd;
  // A carriage return right behind line feeds is data, not a line end.
  append(line, runEnd, runEnd + 1);
  return runEnd + 1;
}

const std::uint8_t* LineSplitter::dropZeros(const std::uint8_t* at, const std::uint8_t* end) {
  const std::uint8_t* const runEnd = endOfRun(at, end, zeroByte);
  dropped_ += static_cast<std::size_t>(runEnd - at);
  if (dropped_ > mostZeroBytesInLine) raiseError(errors::illegalFunctionCall);
  return runEnd;
}

template <LineEndRule rule>
LineSplitter::Step LineSplitter::splitBy(ByteBlock bytes, Text& line) {
  constexpr bool dos = rule == LineEndRule::dos;
  constexpr const SpecialBytes& special = dos ? dosSpecial : unixSpecial;
  const std::uint8_t* const begin = bytes.data();
  const std::uint8_t* const end = begin + bytes.size();
  const std::uint8_t* at = begin + settle(bytes);
  const auto step = [&](const std::uint8_t* stop, Stop why) {
    return Step{static_cast<std::size_t>(stop - begin), why};
  };
  if (dos && inFeeds_ && at != end) at = afterFeeds(at, end, line);
  while (at != end) {
    const std::uint8_t* const stop = findSpecial<special>(at, end);
    append(line, at, stop);  // error 5 before the line grows past the longest text
    at = stop;
    if (at == end) break;
    switch (*at) {
      case endOfDataByte:
        return step(at, Stop::dataEnded);
      case zeroByte:
        at = dropZeros(at, end);
        break;
      case carriageReturn:  // only under the DOS rule
        ++at;
        if (at == end) {
          pendingFeed_ = true;
        } else if (*at == lineFeed) {
          ++at;
        }
        return step(at, Stop::lineEnded);
      default:  // a line feed
        if constexpr (!dos) return step(at + 1, Stop::lineEnded);
        at = afterFeeds(at, end, line);
        break;
    }
  }
  return step(end, Stop::bytesUsedUp);
}

template LineSplitter::Step LineSplitter::splitBy<LineEndRule::dos>(ByteBlock, Text&);
template LineSplitter::Step LineSplitter::splitBy<LineEndRule::unix>(ByteBlock, Text&);

LineEndRule lineEndsOf(ByteBlock start) {
  if (start.empty()) return LineEndRule::dos;
  const auto* data = start.data();
  const auto* end = static_cast<const std::uint8_t*>(std::memchr(data, endOfDataByte, start.size()));
  const std::size_t size = end == nullptr ? start.size() : static_cast<std::size_t>(end - data);
  const std::span<const std::uint8_t> bytes(data, size);
  const auto carriages =
      static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), carriageReturn));
  std::size_t bareFeeds = 0;  // line feeds that no carriage return precedes
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] == lineFeed && (i == 0 || bytes[i - 1] != carriageReturn)) ++bareFeeds;
  }
  // A stray carriage return, or a few CR LF lines pasted into a Unix file, leave it one; a
  // file whose carriage returns end a real share of its lines is read by them.
  return bareFeeds > 0 && carriages * 4 < bareFeeds ? LineEndRule::unix : LineEndRule::dos;
}
