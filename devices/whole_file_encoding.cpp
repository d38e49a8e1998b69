/*
 * Feeds a file block by block into check_, on a helper thread or, where none started, inside the
 * first encoding() call. check_ has no lock: the caller touches it only after the join. stop_ is
 * the one member both threads use while the reading runs.
 */
#include "devices/whole_file_encoding.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "base/helper_thread.h"
#include "devices/block_size.h"
#include "devices/line_splitter.h"

std::unique_ptr<WholeFileEncoding> WholeFileEncoding::start(int fd) {
  std::unique_ptr<WholeFileEncoding> whole(new WholeFileEncoding(fd));
  // The raw pointer stays good because the destructor joins the thread before the members go.
  std::optional<std::thread> thread = startHelperThread([raw = whole.get()] { raw->readAll(); });
  if (thread) whole->thread_ = std::move(*thread);
  return whole;
}

WholeFileEncoding::~WholeFileEncoding() {
  stop_.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
}

namespace {
/// Whether a block of `size` bytes at `at` holds the byte 26 that ends the data.
bool endsTheData(const std::uint8_t* at, std::size_t size) {
  return std::memchr(at, LineSplitter::endOfDataByte, size) != nullptr;
}
}  // namespace

void WholeFileEncoding::readAll() {
  // The file as long as it was at the start: one that grows meanwhile is not chased.
  struct stat info {};
  // A failed fstat counts as length 0: nothing is read and check_ is just finished.
  const off_t length = ::fstat(fd_, &info) == 0 ? info.st_size : 0;
  const auto block = std::make_unique_for_overwrite<std::uint8_t[]>(blockSize);
  for (off_t offset = 0; offset < length && !stop_.load(std::memory_order_relaxed) &&
                         !check_.settled();) {
    const auto want = static_cast<std::size_t>(std::min<off_t>(blockSize, length - offset));
    ssize_t got = 0;
    do {
      got = ::pread(fd_, block.get(), want, offset);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) break;
    const auto size = static_cast<std::size_t>(got);
    check_.take({block.get(), size});
    if (endsTheData(block.get(), size)) break;
    // A short read moves on by what came: after 100 bytes at offset 0, the next pread starts at
    // 100.
    offset += got;
  }
  check_.finish();
}

TextEncoding WholeFileEncoding::encoding() {
  // Once joined, thread_ is no longer joinable, so without done_ a second call would run readAll()
  // into check_ again.
  if (!done_) {
    if (thread_.joinable()) {
      thread_.join();
    } else {
      readAll();
    }
    done_ = true;
  }
  return check_.encoding();
}
