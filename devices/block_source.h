#pragma once
// The bytes of a file open for reading, one block at a time: the only part of line reading
// that calls the host.

#include <array>
#include <cstddef>
#include <cstdint>

#include "devices/block_size.h"
#include "devices/line_splitter.h"

class BlockSource {
 public:
  /// Reads from host descriptor `fd`, which the source does not own.
  explicit BlockSource(int fd) : fd_(fd) {}
  BlockSource(const BlockSource&) = delete;
  BlockSource& operator=(const BlockSource&) = delete;

  /// The first block of the file as full as the file allows (blockSize bytes, or the whole
  /// file when it is smaller), read but not taken: nextBlock delivers it first. Only before
  /// the first nextBlock.
  ByteBlock peekFirstBlock();
  /// The next bytes of the file, one host read per block; empty at the end of the file, and
  /// from then on. Valid until the next call. Error 70 or 75 when the host refuses the read.
  ByteBlock nextBlock();

 private:
  /// One host read into the block behind the `held_` bytes it holds; false at the file's end.
  bool readMore();

  int fd_;
  std::array<std::uint8_t, blockSize> block_{};
  std::size_t held_ = 0;  ///< bytes of the block read and not yet delivered
  bool peeked_ = false;   ///< the block holds the peeked first block
  bool ended_ = false;    ///< the end of the file was met
};
