#pragma once
// Bytes gathered into one block buffer and written out a block at a time, with the old
// contents of the file cut away at the first write-out.

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "devices/block_size.h"

class BlockWriter {
 public:
  /// Writes to host descriptor `fd`, which the writer does not own; `cutPending` asks for
  /// the file to be cut to length 0 at the first write-out.
  BlockWriter(int fd, bool cutPending) : fd_(fd), truncatePending_(cutPending) {}

  /// Appends `bytes`, writing out every block that fills.
  void write(std::string_view bytes) {
    if (bytes.size() >= block_.size() - held_) return writeAcross(bytes);
    std::memcpy(block_.data() + held_, bytes.data(), bytes.size());
    held_ += bytes.size();
  }
  /// Writes out what the buffer holds, cutting the file first if that is still pending.
  /// Error 61 when the host takes fewer bytes than asked, else the host's fault.
  void writeOut();

 private:
  /// write for bytes that fill the block: piece by piece, each full block written out.
  void writeAcross(std::string_view bytes);
  void cutIfPending();

  int fd_;
  std::array<char, blockSize> block_{};
  std::size_t held_ = 0;
  bool truncatePending_;
};
