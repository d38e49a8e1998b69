#pragma once
// What every fuzz target shares: a broken invariant as an exception, a scratch directory for
// the files the targets write, a reader of the fuzzer's bytes, and the libFuzzer entry.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

/// Marks a target's own checking code, which the fuzzer must not take for the code under
/// test: no coverage tracing, so the search is guided by the program alone and runs faster.
#if defined(__clang__)
#define FUZZ_CHECKER __attribute__((no_sanitize("coverage")))
#else
#define FUZZ_CHECKER
#endif

/// A property a target checks did not hold. Any exception but RunError (and BreakRequest
/// where the answer line may ask for a break) is a finding; this one says which property.
struct InvariantBroken : std::logic_error {
  using std::logic_error::logic_error;
};

/// Throws InvariantBroken with `what` unless `holds`.
inline void require(bool holds, const char* what) {
  if (!holds) throw InvariantBroken(what);
}

/// Throws InvariantBroken with `what` and the place `index` unless `holds`; the message is
/// made only on failure, since the checks run in the targets' inner loops.
inline void require(bool holds, const char* what, std::size_t index) {
  if (!holds) throw InvariantBroken(std::string(what) + " (at " + std::to_string(index) + ")");
}

/// A directory under /tmp made at first use and removed when the process ends.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    char pattern[] = "/tmp/vz-fuzz-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("no scratch directory");
    path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  /// The host path of `name` inside the directory.
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

/// The process's scratch directory.
inline const ScratchDirectory& scratch() {
  static const ScratchDirectory directory;
  return directory;
}

/// Replaces the file at `path` with exactly `bytes`.
inline void writeBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

/// The whole content of the file at `path`.
inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/// The fuzzer's bytes taken field by field; a field past the end reads as zero.
class FuzzInput {
 public:
  explicit FuzzInput(std::string_view bytes) : bytes_(bytes) {}
  bool empty() const { return bytes_.empty(); }
  std::uint8_t byte() {
    if (bytes_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(bytes_.front());
    bytes_.remove_prefix(1);
    return b;
  }
  /// At most `count` of the next bytes.
  std::string_view bytes(std::size_t count) {
    const std::string_view taken = bytes_.substr(0, count);
    bytes_.remove_prefix(taken.size());
    return taken;
  }
  /// Everything not taken yet.
  std::string_view rest() { return bytes(bytes_.size()); }

 private:
  std::string_view bytes_;
};

/// The body of LLVMFuzzerTestOneInput: runs `target` on the input; an exception that leaves
/// it is printed and aborts, so that libFuzzer keeps the input as a crash.
template <typename Target>
int runFuzzTarget(Target target, const std::uint8_t* data, std::size_t size) {
  try {
    target(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fuzz finding: %s\n", e.what());
    std::abort();
  }
  return 0;
}
