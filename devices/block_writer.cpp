#include "devices/block_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "signals/signal_table.h"
#include "signals/termination_request.h"
#include "devices/host_faults.h"
#include "base/run_error.h"

namespace {
[[noreturn]] void raiseWriteFault(int err) {
  raiseHostFault(HostOperation::writingOut, err);
}
}  // namespace

void BlockWriter::writeAcross(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t piece = std::min(bytes.size(), block_.size() - held_);
    std::copy_n(bytes.data(), piece, block_.data() + held_);
    held_ += piece;
    bytes.remove_prefix(piece);
    if (held_ == block_.size()) writeOut();
  }
}

void BlockWriter::cutIfPending() {
  if (!truncatePending_) return;
  // An empty file has nothing to cut. Cut anyway, ext4 would take it for a file written over
  // and write all of its new contents out at the close, which then waits for that (some 20
  // ms for 100 MB).
  struct stat info {};
  if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0) {
    truncatePending_ = false;
    return;
  }
  // A device or a pipe has no length to cut (EINVAL): it starts empty anyway.
  if (::ftruncate(fd_, 0) != 0 && errno != EINVAL) raiseWriteFault(errno);
  truncatePending_ = false;
}

void BlockWriter::failWriteOut(std::size_t done, int err) {
  keepWholeLines(done);
  raiseWriteFault(err);
}

void BlockWriter::keepWholeLines(std::size_t done) {
  const std::uint64_t reached = written_ + done;
  const auto after = std::upper_bound(lineEnds_.begin(), lineEnds_.end(), reached);
  const std::uint64_t whole = after == lineEnds_.begin() ? wholeWritten_ : *(after - 1);
  // The file keeps whole lines only; a device or a pipe has no length to cut (EINVAL).
  (void)::ftruncate(fd_, static_cast<off_t>(whole));
  failed_ = true;
  held_ = 0;
}

void BlockWriter::writeOut() {
  if (failed_) {
    held_ = 0;  // what comes after a failed write-out never reaches the file
    return;
  }
  cutIfPending();
  std::size_t done = 0;
  while (done < held_) {
    const ssize_t put = ::write(fd_, block_.data() + done, held_ - done);
    if (put < 0 && errno == EINTR) {
      // A FIFO whose reader takes nothing: the wait ends at a signal that ends the run.
      if (const int signalNumber = signalEndingFileWait(); signalNumber != 0) {
        keepWholeLines(done);
        throw TerminationRequest(signalNumber);
      }
      continue;
    }
    if (put == 0) failWriteOut(done, ENOSPC);  // fewer bytes taken than asked
    if (put < 0) failWriteOut(done, errno);
    done += static_cast<std::size_t>(put);
  }
  written_ += held_;
  held_ = 0;
  if (lineEnds_.empty()) return;
  wholeWritten_ = lineEnds_.back();
  lineEnds_.clear();
}
