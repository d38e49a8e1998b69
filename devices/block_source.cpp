#include "devices/block_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/run_error.h"
#include "signals/signal_table.h"
#include "devices/file_identity.h"
#include "devices/host_faults.h"

BlockSource::BlockSource(int fd, StopWatch stopWanted)
    : fd_(fd), stopWanted_(std::move(stopWanted)) {
  struct stat info {};
  const bool regular = ::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode);
  regular_ = regular;
  // A small file is read faster by the caller alone than with a thread to start and feed.
  readAhead_ = regular && info.st_size > readAheadAbove;
  // A descriptor not open for reading has no bytes to wait for: its read fails at once.
  const int access = ::fcntl(fd_, F_GETFL) & O_ACCMODE;
  waits_ = !regular && (access == O_RDONLY || access == O_RDWR);
  if (regular) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);  // a hint: no failure
}

bool BlockSource::readMore() {
  if (ended_) return false;
  ssize_t got = 0;
  while (true) {
    // A FIFO opened without waiting reads as ended until its first writer comes.
    if (waits_) waitForInput(fd_, stopWanted_);
    got = ::read(fd_, block_.data() + held_, block_.size() - held_);
    if (got >= 0) break;
    if (errno == EINTR) {
      checkFileWaitEnded();
      continue;
    }
    if (errno != EAGAIN || !waits_) raiseHostFault(HostOperation::reading, errno);
  }
  held_ += static_cast<std::size_t>(got);
  ended_ = got == 0;
  return !ended_;
}

std::optional<ByteBlock> BlockSource::takeAhead() {
  if (!ahead_) {
    const off_t offset = ::lseek(fd_, 0, SEEK_CUR);
    if (offset >= 0) ahead_ = ReadAhead::start(fd_, offset);
    if (!ahead_) {
      readAhead_ = false;
      return std::nullopt;
    }
  }
  const ReadAhead::Filled filled = ahead_->next();
  // When the file changed after the thread read the block (grown past the end the thread
  // met, cut short, written over), the source reads for itself from that block on, as a read
  // made now would.
  if (!(filled.before == FileStamp::of(fd_))) {
    ahead_.reset();
    readAhead_ = false;
    ::lseek(fd_, filled.offset, SEEK_SET);
    return std::nullopt;
  }
  if (filled.error != 0) raiseHostFault(HostOperation::reading, filled.error);
  aheadDigest_ = filled.digest;
  if (filled.bytes.empty()) {
    ahead_.reset();  // the thread has ended; so has the file, for good
    ended_ = true;
  }
  return filled.bytes;
}

ByteBlock BlockSource::peekFirstBlock() {
  // A pipe or a terminal may deliver a block in many pieces.
  while (held_ < block_.size() && readMore()) {
  }
  peeked_ = true;
  return ByteBlock(block_.data(), held_);
}

ByteBlock BlockSource::nextBlock() {
  // The block given last is gone past: its kept bytes wait for their views to go.
  if (current_) left_.push_back(std::move(current_));
  mayKeep_ = false;
  if (!peeked_ && !ended_ && readAhead_) {
    if (const std::optional<ByteBlock> ahead = takeAhead()) {
      mayKeep_ = true;
      return given(*ahead, aheadDigest_);
    }
  }
  if (!peeked_) {
    held_ = 0;
    readMore();
  }
  peeked_ = false;
  return given(ByteBlock(block_.data(), held_));
}

void BlockSource::holdTo(ReadRecord earlier) {
  if (!regular_) return;
  check_.emplace(std::move(earlier));
  struct stat info {};
  if (::fstat(fd_, &info) == 0) heldVersion_ = versionOf(info);
  if (blocksGiven_ == 1) checked(lastGiven_);  // the first block, still where it was given
}

// A full block read ahead is one chunk of the record, its digest made on the reader thread.
static_assert(blockSize == ReadRecord::chunkBytes);

ByteBlock BlockSource::given(ByteBlock block, std::optional<std::uint64_t> digest) {
  if (!regular_) return block;
  ++blocksGiven_;
  lastGiven_ = block;
  if (check_) return checked(block, digest);
  if (block.empty()) recorder_.end();
  if (digest) {
    recorder_.add(block, *digest);
  } else {
    recorder_.add(block);
  }
  return block;
}

ByteBlock BlockSource::checked(ByteBlock block, std::optional<std::uint64_t> digest) {
  // A file changed since the earlier reading gives other lines than those it was read for.
  const bool agrees = block.empty() ? check_->endAgrees() && unchangedSinceHeld()
                                    : (digest ? check_->add(block, *digest) : check_->add(block)) &&
                                          (check_->withinTheRecord() || unchangedSinceHeld());
  if (!agrees) raiseError(errors::pathFileAccessError);
  return block;
}

bool BlockSource::unchangedSinceHeld() const {
  // Bytes the earlier reading never got to have no digest to compare; a write to them
  // (through a descriptor or a shared mapping, whatever times are set back after it)
  // still shows in the time of the last change.
  struct stat info {};
  return ::fstat(fd_, &info) == 0 && versionOf(info) == heldVersion_;
}

bool BlockSource::keepNewBlock() {
  // Once only: a refused block is not asked about again (the spares' lock is shared with the
  // thread that gives them back).
  mayKeep_ = false;
  if (!ahead_) return false;
  std::unique_ptr<BlockBuffer> buffer = spares_.take();
  if (!buffer) return false;
  if (!ahead_->keepHeld(buffer)) {
    spares_.giveBack(std::move(buffer));
    return false;
  }
  current_ = keptInPool(spares_, std::move(buffer));
  return true;
}
