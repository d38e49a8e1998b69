#pragma once
// Random runs of bytes for the scans' tests: each run at the end of its buffer, so that a read
// past its end is a finding under AddressSanitizer, at an offset that moves its alignment.

#include <cstddef>
#include <random>
#include <vector>

namespace scan_test {

/// The bytes of the DOS line-end rule: carriage return, line feed, zero and end of data.
inline bool isLineEndOrZero(unsigned char b) {
  return b == 13 || b == 10 || b == 0 || b == 26;
}

/// A random run of bytes at the end of its buffer, at an offset below 40 in it.
struct RandomRun {
  std::vector<unsigned char> buffer;
  std::size_t offset;
  const unsigned char* from() const { return buffer.data() + offset; }
  const unsigned char* to() const { return buffer.data() + buffer.size(); }
  std::size_t length() const { return buffer.size() - offset; }
};

/// A run shorter than `longest`: one byte in `oneIn` a low one (below `lowBelow`), one in
/// five of the rest a high one (which a signed compare would take for a low one), the rest
/// letters.
inline RandomRun randomRun(std::mt19937& random, std::size_t longest, unsigned oneIn,
                           unsigned lowBelow) {
  const std::size_t length = random() % longest;
  RandomRun run{std::vector<unsigned char>(random() % 40 + length), 0};
  run.offset = run.buffer.size() - length;
  for (auto& b : run.buffer) {
    const unsigned pick = random();
    b = pick % oneIn == 0 ? static_cast<unsigned char>(random() % lowBelow)
        : pick % 5 == 0   ? static_cast<unsigned char>(128 + random() % 128)
                          : static_cast<unsigned char>('a' + random() % 26);
  }
  return run;
}

}  // namespace scan_test
