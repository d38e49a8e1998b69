#pragma once
// A pseudo-terminal pair for tests: the test plays the terminal on the master side.

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

/// A pseudo-terminal pair: the test plays the terminal on `master`, the host runs on `slave`.
class Pty {
 public:
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    ::grantpt(master);
    ::unlockpt(master);
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave, 0);
    resize(25, 80);
  }
  ~Pty() {
    ::close(slave);
    ::close(master);
  }
  void resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master, TIOCSWINSZ, &size);
  }
  /// The person types `bytes`.
  void type(std::string_view bytes) const {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  /// What the host wrote, until it has been quiet for a moment.
  std::string output() const {
    std::string all;
    char buffer[4096];
    pollfd p{master, POLLIN, 0};
    while (::poll(&p, 1, 50) > 0) {
      const ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got <= 0) break;
      all.append(buffer, static_cast<std::size_t>(got));
    }
    return all;
  }
  termios settings() const {
    termios t{};
    ::tcgetattr(slave, &t);
    return t;
  }

  int master = -1;
  int slave = -1;
};
