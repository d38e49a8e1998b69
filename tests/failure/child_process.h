#pragma once
// A child process with its standard input and output on chosen descriptors, to watch what
// the program's last words write to standard output; and the pseudo-terminal that stands
// for the operator's console.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

/// Starts `body` in a child whose standard input is `in` and standard output is `out`; the
/// child ends with status 0 after it. Descriptors in `closeInChild` are closed there first.
inline pid_t startChild(int in, int out, const std::function<void()>& body,
                        std::initializer_list<int> closeInChild = {}) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  for (const int fd : closeInChild) ::close(fd);
  ::dup2(in, STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);
  body();
  ::_exit(0);
}

/// Waits for `child`: its exit status, or -1 when it did not end normally.
inline int waitChild(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

/// Reads `fd` until `until` has been read (never, when empty), the data ends, or `timeout`
/// passes without it.
inline std::string readUntil(int fd, std::string_view until, std::chrono::milliseconds timeout) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (until.empty() || got.find(until) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd ready{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;  // end of data; a pseudo-terminal whose other side closed says EIO
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

/// A pipe, both ends closed at the end.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { (void)::pipe(fds); }
  ~Pipe() {
    closeWriteEnd();
    ::close(fds[0]);
  }
  int readEnd() const { return fds[0]; }
  int writeEnd() const { return fds[1]; }
  void closeWriteEnd() {
    if (fds[1] >= 0) ::close(fds[1]);
    fds[1] = -1;
  }
};

/// A pseudo-terminal in raw mode: bytes pass both ways unchanged and nothing is echoed.
struct PseudoTerminal {
  int master = -1;
  int slave = -1;
  PseudoTerminal() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ::grantpt(master);
    ::unlockpt(master);
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    termios mode{};
    ::tcgetattr(slave, &mode);
    ::cfmakeraw(&mode);
    ::tcsetattr(slave, TCSANOW, &mode);
  }
  ~PseudoTerminal() {
    closeSlave();
    ::close(master);
  }
  void type(std::string_view keys) const { (void)::write(master, keys.data(), keys.size()); }
  void closeSlave() {
    if (slave >= 0) ::close(slave);
    slave = -1;
  }
};
