#pragma once
// The bytes of a file open for reading, one block at a time: the only part of line reading
// that calls the host. A regular file is read ahead on a thread of its own (pipes, terminals
// and devices are read only when a block is asked for, so that nothing is taken from them
// that the program does not use, and each read waits for bytes as long as the operator and
// the signals let it: see input_wait.h).

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "devices/block_size.h"
#include "devices/file_identity.h"
#include "devices/input_wait.h"
#include "devices/kept_block.h"
#include "devices/line_splitter.h"
#include "devices/read_ahead.h"
#include "devices/read_record.h"

class BlockSource {
 public:
  /// Blocks kept at most at a time (see keepCurrentBlock), beside the ring of blocks read
  /// ahead: two keep most source lines of the batches on their way where they were read, and
  /// each one more costs the memory of a block.
  static constexpr std::size_t keptBlocks = 2;

  /// Reads from host descriptor `fd`, which the source does not own and which must stay open
  /// until the source is gone (its reading ahead stops with it). A source that is no regular
  /// file is waited for before each read, until `stopWanted` or a signal ends the wait; `fd`
  /// may then be non-blocking (a FIFO opened so that its opening waits for no writer).
  explicit BlockSource(int fd, StopWatch stopWanted = {});
  BlockSource(const BlockSource&) = delete;
  BlockSource& operator=(const BlockSource&) = delete;

  /// The first block of the file as full as the file allows (blockSize bytes, or the whole
  /// file when it is smaller), read but not taken: nextBlock delivers it first. Only before
  /// the first nextBlock.
  ByteBlock peekFirstBlock();
  /// The next bytes of the file, one host read per block; empty at the end of the file, and
  /// from then on. Valid and unchanged until the next call (the reading ahead fills other
  /// blocks meanwhile), so that lines may be handed out as views into it. Error 70 or 75 when
  /// the host refuses the read, raised here when the block it failed on is asked for, also
  /// when it was read ahead.
  ByteBlock nextBlock();
  /// The record of the bytes nextBlock has given so far (a regular file's; see read_record.h).
  ReadRecord record() const { return recorder_.record(); }
  /// Holds the bytes nextBlock gives to `earlier`, the record of an earlier reading of a
  /// regular file: at the first block that shows them to differ (another digest, bytes past
  /// the end it met or the file's size then, an end before all its bytes came, or at the end
  /// a state changed since this call), error 75 is raised instead of the block. Before the second
  /// nextBlock; a first block given already is checked at once.
  void holdTo(ReadRecord earlier);
  /// A regular file is read ahead (a thread, its ring of blocks, the kept blocks) only when
  /// it holds more than this: below it the thread costs more than it gains (measured: 40
  /// sources of 128 KiB took the same time either way, of 160 KiB 15% less with the thread,
  /// of 16 KiB 38% more).
  static constexpr off_t readAheadAbove = 2 * static_cast<off_t>(blockSize);
  /// True while the file is read ahead: a regular file of more than readAheadAbove bytes,
  /// unchanged since it was opened, that gives the same bytes whenever it is read.
  bool readsAhead() const { return readAhead_; }
  /// Whether the source is a regular file, which gives the same bytes whenever it is read.
  bool isRegular() const { return regular_; }
  /// Keeps the bytes of the block nextBlock gave last where they are, for as long as the
  /// views into them are needed, when they were read ahead and a spare can take their place:
  /// true when they are kept (now or before). Kept bytes stay with the source until a later
  /// block is given; then takeLeftBlocks hands them on. Asked for every line: a block is kept
  /// or refused once, and asked again, answers at once.
  bool keepCurrentBlock() { return current_ || (mayKeep_ && keepNewBlock()); }
  /// The kept blocks that nextBlock has gone past since the last call: their bytes stay as
  /// they are while the blocks handed back are held, and go back to the spares with them.
  std::vector<KeptBlock> takeLeftBlocks() { return std::exchange(left_, {}); }

 private:
  /// One host read into the block behind the `held_` bytes it holds; false at the file's end.
  bool readMore();
  /// The next block read ahead, while the file is as it was when the block was read; nullopt
  /// when the source reads for itself from here on (the file changed, or its end was met).
  std::optional<ByteBlock> takeAhead();
  /// keepCurrentBlock for a block not asked about yet.
  bool keepNewBlock();
  /// `block`, the next one given, recorded or held to the earlier reading; `digest`, when
  /// known, is that of a full block read ahead.
  ByteBlock given(ByteBlock block, std::optional<std::uint64_t> digest = std::nullopt);
  /// `block` held to the earlier reading.
  ByteBlock checked(ByteBlock block, std::optional<std::uint64_t> digest = std::nullopt);

  int fd_;
  bool waits_ = false;  ///< no regular file: each read waits for bytes first
  StopWatch stopWanted_;
  std::array<std::uint8_t, blockSize> block_{};
  std::size_t held_ = 0;    ///< bytes of the block read and not yet delivered
  bool peeked_ = false;     ///< the block holds the peeked first block
  bool ended_ = false;      ///< the end of the file was met
  /// Read ahead while true: a regular file of more than readAheadAbove bytes, unchanged.
  bool readAhead_ = false;
  /// Whether the file's state (size, times of modification and change) is still as when
  /// holdTo was called.
  bool unchangedSinceHeld() const;
  FileVersion heldVersion_{};  ///< the file's state when holdTo was called
  bool regular_ = false;       ///< a regular file: its bytes are recorded or held to a record
  ReadRecorder recorder_;
  std::optional<ReadCheck> check_;
  std::size_t blocksGiven_ = 0;    ///< of a regular file
  std::uint64_t aheadDigest_ = 0;  ///< of the full block takeAhead gave last
  ByteBlock lastGiven_;
  BlockPool spares_{keptBlocks};  ///< buffers to put in the place of kept blocks
  std::unique_ptr<ReadAhead> ahead_;
  bool mayKeep_ = false;         ///< the current block was read ahead and not yet asked about
  KeptBlock current_;            ///< the current block's bytes, when kept
  std::vector<KeptBlock> left_;  ///< kept blocks gone past, for takeLeftBlocks
};
