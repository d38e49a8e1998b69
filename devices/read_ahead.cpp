#include "devices/read_ahead.h"

#include <unistd.h>

#include <cerrno>
#include <optional>

#include "base/helper_thread.h"
#include "devices/read_record.h"

FileStamp FileStamp::of(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return FileStamp{};
  return FileStamp{info.st_size, info.st_mtim, info.st_ctim};
}

std::unique_ptr<ReadAhead> ReadAhead::start(int fd, off_t offset) {
  std::unique_ptr<ReadAhead> ahead(new ReadAhead(fd, offset));
  std::optional<std::thread> thread = startHelperThread([raw = ahead.get()] { raw->readBlocks(); });
  if (!thread) return nullptr;
  ahead->thread_ = std::move(*thread);
  return ahead;
}

ReadAhead::~ReadAhead() {
  blocks_.stop();
  if (thread_.joinable()) thread_.join();
}

void ReadAhead::readBlocks() {
  while (Slot* slot = blocks_.toFill()) {
    slot->before = FileStamp::of(fd_);
    slot->offset = offset_;
    ssize_t got = 0;
    do {
      got = ::read(fd_, slot->bytes->data(), slot->bytes->size());
    } while (got < 0 && errno == EINTR);
    slot->size = got > 0 ? static_cast<std::size_t>(got) : 0;
    slot->error = got < 0 ? errno : 0;
    if (got > 0) offset_ += got;
    if (slot->size == slot->bytes->size()) {
      slot->digest = digestOf(ByteBlock(slot->bytes->data(), slot->size));
    }
    blocks_.handOver();
    if (got <= 0) return;  // nothing is read after the end or a failure
  }
}

ReadAhead::Filled ReadAhead::next() {
  if (over_) return last_;
  const Slot& slot = blocks_.take();
  const Filled filled{ByteBlock(slot.bytes->data(), slot.size), slot.error, slot.offset,
                      slot.before, slot.digest};
  if (slot.size == 0) {
    over_ = true;
    last_ = Filled{ByteBlock(), slot.error, slot.offset, slot.before};
  }
  return filled;
}

bool ReadAhead::keepHeld(std::unique_ptr<BlockBuffer>& buffer) {
  Slot* held = blocks_.held();
  if (held == nullptr || over_) return false;
  std::swap(held->bytes, buffer);
  return true;
}
