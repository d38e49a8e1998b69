#pragma once
// Lines taken from a file through one block buffer, by the line-end rules of text files.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "devices/block_size.h"
#include "base/text.h"

class BlockReader {
 public:
  /// Byte 26 (Ctrl+Z) ends the data: it and everything behind it are never read.
  static constexpr std::uint8_t endOfDataByte = 26;

  /// Reads from host descriptor `fd`, which the reader does not own.
  explicit BlockReader(int fd) : fd_(fd) {}

  /// True when no byte is left before the end of the data (the end of the file, or byte 26
  /// and everything behind it); consumes nothing.
  bool atEndOfData() { return !haveByte(); }
  /// The next line without its line end: a carriage return ends a line and takes the line
  /// feed behind it along; a line feed stays in the line, and so do the line feeds right
  /// behind it and one carriage return behind those; zero bytes are dropped. Error 62 at the
  /// end of the data, 5 for a line past 32,767 bytes.
  Text readLine();
  /// The same into `line`, whose room is used again (its old contents are replaced).
  void readLine(Text& line);

 private:
  /// True when a byte is there to deliver: the next one of the block, when it is not byte 26.
  bool haveByte() {
    return (next_ < held_ && !endOfData_ && block_[next_] != endOfDataByte) || haveNextByte();
  }
  /// haveByte past the block's end or at byte 26: fills the block or ends the data.
  bool haveNextByte();
  bool fillBlock();
  std::size_t runLength(std::uint8_t byte) const;
  std::string_view take(std::size_t count);
  void appendLineFeeds(Text& line);

  int fd_;
  std::array<std::uint8_t, blockSize> block_{};
  std::size_t held_ = 0;  ///< bytes in the block
  std::size_t next_ = 0;  ///< position of the next byte to deliver
  bool endOfData_ = false;
};
