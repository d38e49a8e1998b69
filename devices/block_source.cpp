#include "devices/block_source.h"

#include <unistd.h>

#include <cerrno>

#include "base/run_error.h"
#include "devices/host_faults.h"

bool BlockSource::readMore() {
  if (ended_) return false;
  ssize_t got = 0;
  do {
    got = ::read(fd_, block_.data() + held_, block_.size() - held_);
  } while (got < 0 && errno == EINTR);
  if (got < 0) raiseError(hostFault(HostOperation::reading, errno));
  held_ += static_cast<std::size_t>(got);
  ended_ = got == 0;
  return !ended_;
}

ByteBlock BlockSource::peekFirstBlock() {
  // A pipe or a terminal may deliver a block in many pieces.
  while (held_ < block_.size() && readMore()) {
  }
  peeked_ = true;
  return ByteBlock(block_.data(), held_);
}

ByteBlock BlockSource::nextBlock() {
  if (!peeked_) {
    held_ = 0;
    readMore();
  }
  peeked_ = false;
  return ByteBlock(block_.data(), held_);
}
