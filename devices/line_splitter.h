#pragma once
// Lines out of a run of bytes by the line-end rule of a text file, free of files: the bytes
// come in blocks of any size and a line, or a line end, may straddle two of them.

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/line_end.h"
#include "base/bounded_text.h"

/// The bytes of a text file as they arrive, one block after another.
using ByteBlock = std::span<const std::uint8_t>;

class LineSplitter {
 public:
  /// Byte 26 (Ctrl+Z) ends the data: it and everything behind it are never delivered.
  static constexpr std::uint8_t endOfDataByte = 26;
  static constexpr std::uint8_t lineFeed = 10;
  static constexpr std::uint8_t carriageReturn = 13;

  explicit LineSplitter(LineEndRule rule) : rule_(rule) {}

  /// Why split stopped.
  enum class Stop : std::uint8_t {
    bytesUsedUp,  ///< the line goes on in the next block (or ends with the file)
    lineEnded,    ///< the line is whole; its line end is taken
    dataEnded,    ///< byte 26 was met: the line ends there and so does the data
  };
  struct Step {
    std::size_t used;  ///< bytes taken from the front of the block
    Stop stop;
  };

  /// How many bytes at the front of `bytes` (0 or 1) still belong to the line end just taken:
  /// under the DOS rule a line feed behind the carriage return that ended a line, when that
  /// carriage return was the last byte of its block. Settled by the first byte seen.
  std::size_t settle(ByteBlock bytes) {
    if (!pendingFeed_ || bytes.empty()) return 0;
    pendingFeed_ = false;
    return bytes.front() == lineFeed ? 1 : 0;
  }
  /// Starts a new line: the count of its dropped zero bytes begins at 0.
  void beginLine() {
    dropped_ = 0;
    inFeeds_ = false;
  }
  /// Appends the bytes of the current line from the front of `bytes` to `line`, up to its line
  /// end, byte 26 or the end of `bytes`. Under the DOS rule a carriage return ends a line
  /// (and takes one line feed behind it along); a line feed stays in the line, and so do the
  /// line feeds right behind it and one carriage return behind those. Under the Unix rule a
  /// line feed ends a line and a carriage return is an ordinary byte. Zero bytes are dropped
  /// under both. Error 5 for a line past 32,767 bytes, or one that has dropped more than a
  /// megabyte of zero bytes.
  Step split(ByteBlock bytes, Text& line) {
    return rule_ == LineEndRule::dos ? splitBy<LineEndRule::dos>(bytes, line)
                                     : splitBy<LineEndRule::unix>(bytes, line);
  }

 private:
  template <LineEndRule rule>
  Step splitBy(ByteBlock bytes, Text& line);
  const std::uint8_t* afterFeeds(const std::uint8_t* at, const std::uint8_t* end, Text& line);
  const std::uint8_t* dropZeros(const std::uint8_t* at, const std::uint8_t* end);

  LineEndRule rule_;
  bool pendingFeed_ = false;  ///< a line just ended by a carriage return at a block's end
  bool inFeeds_ = false;      ///< the block ended inside a run of line feeds of the line
  std::size_t dropped_ = 0;   ///< zero bytes left out of the current line
};

/// The rule of a source whose first bytes are `start`: Unix when its data (what comes before
/// any byte 26) holds at least one line feed that no carriage return precedes and fewer
/// carriage returns than a quarter of those line feeds, DOS otherwise (nothing at all
/// included).
LineEndRule lineEndsOf(ByteBlock start);
