#pragma once
// A fresh working directory per test, removed afterwards, with a check that the test left
// no file descriptor open; and the helpers that read and write its files byte for byte.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "base/run_error.h"

inline int openDescriptorCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// Sets an environment variable (or removes it, for nullopt) and puts the old value back.
class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    set(value);
  }
  ~ScopedVariable() { set(old_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  void set(const std::optional<std::string>& value) const {
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  std::string name_;
  std::optional<std::string> old_;
};

/// The number of the RunError that `action` raises, or 0 when it raises none.
inline int raisedError(const std::function<void()>& action) {
  try {
    action();
  } catch (const RunError& error) {
    return error.number().value;
  }
  return 0;
}

class DeviceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    descriptors_ = openDescriptorCount();
    home_ = std::filesystem::current_path();
    char pattern[] = "/tmp/vz-devices-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(home_);
    std::error_code ignored;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dir_, ignored);
    EXPECT_EQ(openDescriptorCount(), descriptors_) << "a file descriptor was left open";
  }
  /// The absolute host path of `name` inside the test's directory.
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  std::string dir_;

 private:
  std::filesystem::path home_;
  int descriptors_ = 0;
};

/// Runs `action` in a forked child and answers the number of the error it raised there
/// (0 for none, -1 when the child did not end normally). For limits and identities that
/// must not touch the test process.
inline int raisedErrorInChild(const std::function<void()>& action) {
  const pid_t child = ::fork();
  if (child == 0) {
    int number = 0;
    try {
      number = raisedError(action);
    } catch (...) {
      number = 250;
    }
    ::_exit(number);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
