/*
 * Fills a ring of blocks from a descriptor on a pipeline thread and hands them out in file order.
 * readBlock runs on that thread and moves offset_, while next and keepHeld serve the caller and
 * share over_, which once set makes next repeat last_ and keepHeld refuse.
 */
#include "devices/read_ahead.h"

#include <unistd.h>

#include <cerrno>

#include "devices/read_record.h"

FileStamp FileStamp::of(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return FileStamp{};
  return FileStamp{info.st_size, info.st_mtim, info.st_ctim};
}

std::unique_ptr<ReadAhead> ReadAhead::start(int fd, off_t offset) {
  std::unique_ptr<ReadAhead> ahead(new ReadAhead(fd, offset));
  ahead->blocks_ = OrderedPipeline<Slot, depth>::start(
      [raw = ahead.get()](Slot& slot, NoCargo&) { return raw->readBlock(slot); }, {},
      {.workers = 0, .refillAt = depth / 2});
  if (!ahead->blocks_) return nullptr;
  return ahead;
}

ReadAhead::~ReadAhead() { blocks_.reset(); }

bool ReadAhead::readBlock(Slot& slot) {
  // Taken before the read, so that a change landing during the read still shows as a difference
  // from a later stamp.
  slot.before = FileStamp::of(fd_);
  slot.offset = offset_;
  ssize_t got = 0;
  do {
    got = ::read(fd_, slot.bytes->data(), slot.bytes->size());
  } while (got < 0 && errno == EINTR);
  slot.size = got > 0 ? static_cast<std::size_t>(got) : 0;
  slot.error = got < 0 ? errno : 0;
  if (got > 0) offset_ += got;
  // A short block leaves the slot's digest as it was, so the digest counts only when the block is
  // full.
  if (slot.size == slot.bytes->size()) {
    slot.digest = digestOf(ByteBlock(slot.bytes->data(), slot.size));
  }
  return got > 0;
}

ReadAhead::Filled ReadAhead::next() {
  if (over_) return last_;
  const Slot& slot = blocks_->next();
  const Filled filled{ByteBlock(slot.bytes->data(), slot.size), slot.error, slot.offset,
                      slot.before, slot.digest};
  if (slot.size == 0) {
    over_ = true;
    last_ = Filled{ByteBlock(), slot.error, slot.offset, slot.before};
  }
  return filled;
}

bool ReadAhead::keepHeld(std::unique_ptr<BlockBuffer>& buffer) {
  Slot* held = blocks_->held();
  if (held == nullptr || over_) return false;
  std::swap(held->bytes, buffer);
  return true;
}
