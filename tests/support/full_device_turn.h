#pragma once
// A turn at the full device: tests that make /dev/full a destination take turns at it.
// The program takes the exclusive lock of every destination it writes, and the device is one
// file for the whole machine, so two such tests at once would see the second one refused as
// locked instead of meeting a full disk. Each waits here until no other test holds its turn.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>

/// Holds the turn from construction to destruction; waits for it as long as another holds it.
class FullDeviceTurn {
 public:
  FullDeviceTurn() {
    const std::filesystem::path lock =
        std::filesystem::temp_directory_path() / "vuzoviraz-tests-full-device.lock";
    fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) throw std::runtime_error("opening " + lock.string());
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        throw std::runtime_error("locking " + lock.string());
      }
    }
  }
  ~FullDeviceTurn() { ::close(fd_); }
  FullDeviceTurn(const FullDeviceTurn&) = delete;
  FullDeviceTurn& operator=(const FullDeviceTurn&) = delete;

 private:
  int fd_ = -1;
};
