// vuzoviraz on a terminal that goes away under it: the pseudo-terminal hung up at the first
// question and while the pass writes. The program ends by SIGHUP, leaves no process behind and
// the destination holds whole lines only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/e2e/fault_steps.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace faults;

// ---- The terminal closed under the program ----

/// vuzoviraz on a pseudo-terminal whose master side only this test holds, so that closing it
/// hangs the terminal up under the program. A thread drains the output so that the program
/// never waits to write; the output is kept raw, escape sequences and all.
class HangUpTerminal {
 public:
  explicit HangUpTerminal(const fs::path& directory) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      throw std::runtime_error("posix_openpt");
    }
    const std::string slave = ::ptsname(master_);
    const winsize size{25, 80, 0, 0};
    ::ioctl(master_, TIOCSWINSZ, &size);
    std::vector<std::string> env{"TERM=xterm-256color", "LANG=C.UTF-8"};
    if (const char* path = std::getenv("PATH")) env.push_back("PATH="s + path);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = vuzovirazBinary();
    char* argv[] = {program.data(), nullptr};
    pid_ = ::fork();
    if (pid_ == 0) becomeProgram(slave.c_str(), directory.c_str(), argv, envp.data());
    reader_ = std::thread([this] { drain(); });
  }
  ~HangUpTerminal() {
    hangUp();
    if (pid_ > 0 && !exitStatus_) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  HangUpTerminal(const HangUpTerminal&) = delete;
  HangUpTerminal& operator=(const HangUpTerminal&) = delete;

  pid_t pid() const { return pid_; }
  /// Waits until the raw output holds `text`; false after `timeout`.
  bool waitForOutput(std::string_view text, milliseconds timeout = defaultTimeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout,
                             [&] { return output_.find(text) != std::string::npos; });
  }
  void type(std::string_view keys) {
    if (::write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
      throw std::runtime_error("typing into the pseudo-terminal");
    }
  }
  /// Closes the master side: the terminal is gone for the program.
  void hangUp() {
    stopping_ = true;
    if (reader_.joinable()) reader_.join();
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  /// The program's exit status (128 + signal when a signal ended it), or nullopt when it
  /// still runs after `timeout`.
  std::optional<int> waitForExit(milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!exitStatus_ && Clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else {
        std::this_thread::sleep_for(milliseconds{10});
      }
    }
    return exitStatus_;
  }

 private:
  /// Between fork and exec: only async-signal-safe calls.
  [[noreturn]] static void becomeProgram(const char* slave, const char* directory, char** argv,
                                         char** envp) {
    ::setsid();
    const int fd = ::open(slave, O_RDWR);  // the first terminal a session leader opens is its own
    for (int n = 0; n <= 2; ++n) ::dup2(fd, n);
    execAsChild(directory, argv, envp);
    ::_exit(127);
  }
  void drain() {
    std::array<char, 4096> buffer{};
    while (!stopping_) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::read(master_, buffer.data(), buffer.size());
      if (n <= 0) {
        std::this_thread::sleep_for(milliseconds{20});
        continue;
      }
      std::lock_guard lock(mutex_);
      output_.append(buffer.data(), static_cast<std::size_t>(n));
      changed_.notify_all();
    }
  }

  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<int> exitStatus_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string output_;
  std::thread reader_;
};

struct HangUpMoment {
  const char* name;
  /// Brings the run to the moment of the hang-up.
  std::function<void(HangUpTerminal&)> reach;
};
void PrintTo(const HangUpMoment& m, std::ostream* out) {
  *out << m.name;
}

class HangUp : public Faults, public ::testing::WithParamInterface<HangUpMoment> {};

INSTANTIATE_TEST_SUITE_P(
    Faults, HangUp,
    ::testing::Values(
        HangUpMoment{"AtTheFirstQuestion",
                     [](HangUpTerminal& t) { ASSERT_TRUE(t.waitForOutput("-#=quit)")); }},
        HangUpMoment{"WhileProcessing",
                     [](HangUpTerminal& t) {
                       ASSERT_TRUE(t.waitForOutput("-#=quit)"));
                       t.type("2\rn\rn\rlarge.txt\r\ry\r");  // typed ahead, in raw mode
                       ASSERT_TRUE(t.waitForOutput("max.=20)"));
                       t.type("1\r");
                       ASSERT_TRUE(t.waitForOutput("deleted", longWait));
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(HangUp, TheProgramEndsAndLeavesNoProcessBehind) {
  constexpr int groups = 100000;
  useSource("large.txt", largeSource(groups));
  HangUpTerminal t(dir.path());
  GetParam().reach(t);
  if (HasFatalFailure()) return;
  t.hangUp();
  const std::optional<int> status = t.waitForExit(milliseconds{2000});
  ASSERT_TRUE(status.has_value()) << "still running two seconds after the hang-up";
  EXPECT_EQ(*status, 128 + SIGHUP);
  EXPECT_TRUE(processGroupGone(t.pid()));
  EXPECT_TRUE(isWholeLinePrefix(dir.read("large.kvp"), cleanedLines(1 + groups * groupLines)));
}

}  // namespace
}  // namespace e2e
