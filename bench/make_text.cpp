// Writes the benchmark's sample text (see sample_text.h) to a file.
//
// Usage: make_text OUTPUT SIZE   (SIZE in bytes, or with a suffix K, M or G: 100M, 1G)

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "sample_text.h"

namespace {

/// SIZE with an optional suffix K, M or G (powers of 1000, as disk sizes count).
std::uint64_t parseSize(const char* text) {
  char* end = nullptr;
  std::uint64_t value = std::strtoull(text, &end, 10);
  switch (*end) {
    case 'K':
    case 'k':
      return value * 1000ULL;
    case 'M':
    case 'm':
      return value * 1000ULL * 1000ULL;
    case 'G':
    case 'g':
      return value * 1000ULL * 1000ULL * 1000ULL;
    default:
      return value;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUTPUT SIZE (bytes, or 100M, 1G)\n", argv[0]);
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = sample::writeSampleText(file, parseSize(argv[2]));
  if (std::fclose(file) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
