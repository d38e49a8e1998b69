#pragma once
// A FIFO that a test writes while the program reads it: a source that gives exactly the bytes
// the test hands it and then waits, or a gate a helper script waits at until the test opens
// it. Whatever the machine's speed, the program is where the test put it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <thread>

#include "tests/e2e/harness.h"

namespace e2e {

/// The write end of the FIFO `path`, opened once a reader has it open (waiting at most
/// `timeout`); -1 when no reader came.
inline int writeEndOnceRead(const std::filesystem::path& path,
                            milliseconds timeout = defaultTimeout) {
  const Clock::time_point deadline = Clock::now() + timeout;
  for (;;) {
    // Without a reader, a write end opened without waiting is refused (ENXIO).
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 || Clock::now() >= deadline) return fd;
    std::this_thread::sleep_for(milliseconds{5});
  }
}

/// A FIFO made at a path, and its write end, opened once a reader has it open.
class FifoFeed {
 public:
  explicit FifoFeed(std::filesystem::path path) : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo " << path_ << ": " << errno;
  }
  ~FifoFeed() { close(); }
  FifoFeed(const FifoFeed&) = delete;
  FifoFeed& operator=(const FifoFeed&) = delete;

  /// Waits until a reader has the FIFO open (at most `timeout`), then opens the write end.
  /// False when no reader came.
  bool open(milliseconds timeout = defaultTimeout) {
    if (fd_ < 0) fd_ = writeEndOnceRead(path_, timeout);
    return fd_ >= 0;
  }

  /// Writes all of `text`, opening the write end first if need be, waiting while the pipe is
  /// full (at most `timeout` for each wait). False when no reader came, the reader went away
  /// (without SIGPIPE) or took nothing for that long.
  bool write(std::string_view text, milliseconds timeout = defaultTimeout) {
    if (!open(timeout)) return false;
    const BrokenPipeHeld held;
    while (!text.empty()) {
      pollfd p{fd_, POLLOUT, 0};
      if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
      const ssize_t put = ::write(fd_, text.data(), text.size());
      if (put < 0 && errno == EAGAIN) continue;
      if (put <= 0) return false;
      text.remove_prefix(static_cast<std::size_t>(put));
    }
    return true;
  }

  /// Closes the write end: the reader meets the end of the data.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  /// SIGPIPE held back in this thread while it lives, and one it raised dropped: a reader
  /// that went away makes a write fail with EPIPE instead of ending the tests.
  struct BrokenPipeHeld {
    sigset_t pipe;
    BrokenPipeHeld() {
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      ::pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    }
    ~BrokenPipeHeld() {
      const timespec noWait{};
      ::sigtimedwait(&pipe, nullptr, &noWait);
      ::pthread_sigmask(SIG_UNBLOCK, &pipe, nullptr);
    }
  };

  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace e2e
