#include "devices/read_ahead.h"

#include <unistd.h>

#include <cerrno>
#include <optional>

#include "base/quiet_thread.h"

FileStamp FileStamp::of(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return FileStamp{};
  return FileStamp{info.st_size, info.st_mtim, info.st_ctim};
}

std::unique_ptr<ReadAhead> ReadAhead::start(int fd, off_t offset) {
  std::unique_ptr<ReadAhead> ahead(new ReadAhead(fd, offset));
  std::optional<std::thread> thread = startQuietThread([raw = ahead.get()] { raw->readBlocks(); });
  if (!thread) return nullptr;
  ahead->thread_ = std::move(*thread);
  return ahead;
}

ReadAhead::~ReadAhead() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  freed_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void ReadAhead::readBlocks() {
  std::unique_lock lock(mutex_);
  while (true) {
    if (produced_ - released_ == depth) {
      freed_.wait(lock, [this] { return stop_ || produced_ - released_ <= depth / 2; });
    }
    if (stop_) return;
    Slot& slot = (*slots_)[produced_ % depth];
    lock.unlock();
    slot.before = FileStamp::of(fd_);
    slot.offset = offset_;
    ssize_t got = 0;
    do {
      got = ::read(fd_, slot.bytes.data(), slot.bytes.size());
    } while (got < 0 && errno == EINTR);
    slot.size = got > 0 ? static_cast<std::size_t>(got) : 0;
    slot.error = got < 0 ? errno : 0;
    if (got > 0) offset_ += got;
    lock.lock();
    ++produced_;
    filled_.notify_one();
    if (got <= 0) return;  // nothing is read after the end or a failure
  }
}

ReadAhead::Filled ReadAhead::next() {
  std::unique_lock lock(mutex_);
  if (holding_) {
    holding_ = false;
    ++released_;
    if (produced_ - released_ == depth / 2) freed_.notify_one();
  }
  if (over_) return last_;
  filled_.wait(lock, [this] { return consumed_ < produced_; });
  const Slot& slot = (*slots_)[consumed_ % depth];
  ++consumed_;
  holding_ = true;
  const Filled filled{ByteBlock(slot.bytes.data(), slot.size), slot.error, slot.offset,
                      slot.before};
  if (slot.size == 0) {
    over_ = true;
    last_ = Filled{ByteBlock(), slot.error, slot.offset, slot.before};
  }
  return filled;
}
