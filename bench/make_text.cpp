// Writes the benchmark's sample text (see sample_text.h) to a file.
//
// Usage: make_text OUTPUT SIZE [english|greek|chinese]
//   SIZE in bytes, or with a suffix K, M or G: 100M, 1G; the language English by default.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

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

/// The writing named `name`, or nothing.
std::optional<sample::Writing> writingNamed(std::string_view name) {
  const std::pair<std::string_view, sample::Writing> writings[] = {
      {"english", sample::Writing::english},
      {"greek", sample::Writing::greek},
      {"chinese", sample::Writing::chinese},
  };
  for (const auto& [known, writing] : writings) {
    if (name == known) return writing;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<sample::Writing> writing =
      argc == 4 ? writingNamed(argv[3]) : std::optional(sample::Writing::english);
  if ((argc != 3 && argc != 4) || !writing) {
    std::fprintf(stderr, "usage: %s OUTPUT SIZE (bytes, or 100M, 1G) [english|greek|chinese]\n",
                 argv[0]);
    return 2;
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = sample::writeSampleText(file, parseSize(argv[2]), *writing);
  if (std::fclose(file) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
