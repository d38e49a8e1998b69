#pragma once
// Reading ahead in a regular file: a reader thread fills the next blocks while the caller
// handles the current one. The thread raises nothing and touches nothing but its blocks: a
// failed read is kept with its block, for the caller to raise when it takes that block. Each
// block keeps the file's state from just before it was read, so that the caller can tell
// whether a read made when it asks would still give the same bytes; a full block also keeps
// its digest, made on the thread, so that recording or checking the reading costs the caller
// nothing.

#include <sys/stat.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/ordered_pipeline.h"
#include "devices/block_size.h"
#include "devices/kept_block.h"
#include "devices/line_splitter.h"

/// What tells a change of a regular file: its size and its modification and change times.
struct FileStamp {
  off_t size = -1;
  timespec modified{};
  timespec changed{};
  /// The stamp of the file open on `fd` now (an impossible one when the host cannot tell).
  static FileStamp of(int fd);
  friend bool operator==(const FileStamp& a, const FileStamp& b) {
    return a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
           a.modified.tv_nsec == b.modified.tv_nsec && a.changed.tv_sec == b.changed.tv_sec &&
           a.changed.tv_nsec == b.changed.tv_nsec;
  }
};

class ReadAhead {
 public:
  /// Blocks read ahead of the one the caller holds. The thread, once it has filled them all,
  /// sleeps until half of them are free again, so that it wakes once per depth / 2 blocks.
  static constexpr std::size_t depth = 8;

  /// One block as the reader thread left it.
  struct Filled {
    ByteBlock bytes;   ///< empty at the end of the file
    int error = 0;     ///< the errno of a read that failed, else 0
    off_t offset = 0;  ///< where in the file the block starts
    FileStamp before;  ///< the file as it was just before the block was read
    std::uint64_t digest = 0;  ///< of a full block (see read_record.h), made on the thread
  };

  /// Starts reading host descriptor `fd` (not owned) from `offset`, its current offset, on a
  /// thread that blocks every signal; nullptr when no thread can be started (the caller reads
  /// itself).
  static std::unique_ptr<ReadAhead> start(int fd, off_t offset);
  /// Stops the reader thread and waits for it: the descriptor is no longer read after this.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  /// The next block in file order, waiting for it when the thread has not read it yet;
  /// valid, and left alone by the thread, until the next call, which gives its room back.
  /// After the end or a failed read, that same end or failure again.
  Filled next();
  /// Swaps `buffer`, a spare, with the bytes of the block next gave last: they leave the ring
  /// (staying where they are, valid as long as the caller keeps them), and the spare takes
  /// their place for the thread to fill. False, and nothing swapped, once the end or a failure
  /// was taken.
  bool keepHeld(std::unique_ptr<BlockBuffer>& buffer);

 private:
  ReadAhead(int fd, off_t offset) : fd_(fd), offset_(offset) {}
  /// A block of the ring, as the thread reads it.
  struct Slot {
    std::unique_ptr<BlockBuffer> bytes = std::make_unique_for_overwrite<BlockBuffer>();
    std::size_t size = 0;
    int error = 0;
    off_t offset = 0;
    FileStamp before;
    std::uint64_t digest = 0;
  };
  /// The thread's part: reads the next block into `slot`; false at the end or a failure, after
  /// which nothing is read.
  bool readBlock(Slot& slot);

  int fd_;
  off_t offset_;  ///< where the thread reads next
  bool over_ = false;  ///< the caller has taken the end or a failure
  Filled last_;        ///< that end or failure
  std::unique_ptr<OrderedPipeline<Slot, depth>> blocks_;
};
