#pragma once
// Bytes gathered into one block buffer and written out a block at a time, with the old
// contents of the file cut away at the first write-out and, after a failed write-out, the
// part of a line it left cut away too.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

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
  /// Marks the bytes written so far as ending a whole line.
  void endLine() { lineEnds_.push_back(written_ + held_); }
  /// Writes out what the buffer holds, cutting the file first if that is still pending.
  /// Error 61 when the host takes fewer bytes than asked, else the host's fault; the file is
  /// then cut back to the end of the last whole line that reached it, and nothing more is
  /// written.
  void writeOut();

 private:
  /// write for bytes that fill the block: piece by piece, each full block written out.
  void writeAcross(std::string_view bytes);
  void cutIfPending();
  /// Ends a write-out that failed with `err` after `done` bytes of the buffer.
  [[noreturn]] void failWriteOut(std::size_t done, int err);
  /// Cuts the file back to the end of the last line written whole, once a write-out stopped
  /// after `done` bytes of the buffer; nothing more reaches the file.
  void keepWholeLines(std::size_t done);

  int fd_;
  std::array<char, blockSize> block_{};
  std::size_t held_ = 0;
  bool truncatePending_;
  bool failed_ = false;
  std::uint64_t written_ = 0;            ///< bytes that reached the file since its cut
  std::uint64_t wholeWritten_ = 0;       ///< the end of the last whole line among them
  std::vector<std::uint64_t> lineEnds_;  ///< ends of whole lines not yet written out, in order
};
