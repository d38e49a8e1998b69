#include "devices/standard_input_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "devices/block_size.h"
#include "signals/signal_table.h"
#include "devices/host_faults.h"
#include "devices/input_wait.h"

namespace {
std::string temporaryDirectory() {
  const char* named = std::getenv("TMPDIR");
  return named != nullptr && *named != '\0' ? named : "/tmp";
}

/// An unnamed file open for reading and writing in `directory`.
UniqueFd unnamedFile(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return UniqueFd(fd);
  // EOPNOTSUPP, EISDIR or EINVAL: the file system or the kernel has no unnamed files.
  std::string pattern = directory + "/vuzoviraz-XXXXXX";
  // mkostemp puts the chosen name into pattern, which is what lets the next line unlink that very
  // file.
  const int named = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (named < 0) raiseHostFault(HostOperation::openingForWriting, errno);
  ::unlink(pattern.c_str());
  return UniqueFd(named);
}

// Goes on after a short write: if 4 of 10 bytes are taken, the next round offers the other 6. A
// write that takes nothing counts as a full disk, which keeps the loop from spinning.
void writeWhole(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t put = ::write(fd, bytes, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) raiseHostFault(HostOperation::writingOut, put == 0 ? ENOSPC : errno);
    bytes += put;
    count -= static_cast<std::size_t>(put);
  }
}
}  // namespace

int StandardInputCopy::descriptor() {
  if (copy_.valid()) return copy_.get();
  UniqueFd copy = unnamedFile(temporaryDirectory());
  std::vector<char> block(blockSize);
  // A pipe or a terminal may keep the read waiting as long as its writer likes: each read
  // waits first in a wait that every signal ending the run ends (a regular file never waits).
  struct stat info {};
  const bool waits = ::fstat(STDIN_FILENO, &info) != 0 || !S_ISREG(info.st_mode);
  for (;;) {
    if (waits) waitForInput(STDIN_FILENO, StopWatch{});
    const ssize_t got = ::read(STDIN_FILENO, block.data(), block.size());
    if (got < 0 && errno == EINTR) {
      checkFileWaitEnded();
      continue;
    }
    if (got < 0 && errno == EAGAIN) continue;  // non-blocking: the wait comes again
    if (got < 0) raiseHostFault(HostOperation::reading, errno);
    if (got == 0) break;
    writeWhole(copy.get(), block.data(), static_cast<std::size_t>(got));
  }
  copy_ = std::move(copy);
  return copy_.get();
}
