#pragma once
// A deterministic sample text for the benchmarks: paragraphs indented by 4 spaces (one in ten
// by 8), runs of 1 to 5 blank lines between them, one line in seven 80 to 200 characters long
// (a quarter of those with no space after column 50, for the hard break), CR LF line ends.
// The same size always gives the same bytes.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace sample {

/// splitmix64: small, fast and the same on every machine.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  /// A number from `low` to `high`, both included.
  int between(int low, int high) {
    return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
  }
  /// True once in `n` times.
  bool oneIn(int n) { return next() % static_cast<std::uint64_t>(n) == 0; }

 private:
  std::uint64_t state_;
};

inline constexpr std::array<std::string_view, 48> words = {
    "the",       "margin",   "of",       "a",      "line",    "text",    "file",     "is",
    "set",       "by",       "operator", "who",    "reads",   "screen",  "and",      "answers",
    "each",      "question", "blank",    "lines",  "are",     "limited", "to",       "two",
    "paragraph", "indented", "four",     "spaces", "long",    "wrapped", "once",     "after",
    "space",     "near",     "right",    "edge",   "printer", "output",  "source",   "copy",
    "written",   "in",       "capitals", "with",   "cleaned", "report",  "document", "processing"};

inline constexpr std::string_view indent = "    ";
inline constexpr std::string_view lineEnd = "\r\n";

/// Words after the indentation until the line holds `length` characters or more.
inline void appendWords(std::string& line, Random& random, std::size_t length) {
  while (line.size() < length) {
    if (!line.empty() && line.back() != ' ') line += ' ';
    line += words[random.next() % words.size()];
  }
}

/// A token with no space in it, so that the line gets the hard break with "-" marks.
inline void appendToken(std::string& line, Random& random, std::size_t length) {
  line += ' ';
  while (line.size() < length) line += static_cast<char>('a' + random.between(0, 25));
}

/// One text line: mostly 50 to 78 characters, one in seven 80 to 210 characters long.
inline std::string textLine(Random& random, int indentLevel) {
  std::string line;
  for (int i = 0; i < indentLevel; ++i) line += indent;
  if (!random.oneIn(7)) {
    appendWords(line, random, static_cast<std::size_t>(random.between(50, 68)));
    return line;
  }
  const auto length = static_cast<std::size_t>(random.between(80, 200));
  if (random.oneIn(4)) {
    appendWords(line, random, 50);
    appendToken(line, random, length);
  } else {
    appendWords(line, random, length);
  }
  return line;
}

/// One paragraph of 8 to 24 lines (one in ten a quotation indented by 8) and its blank run.
inline void appendParagraph(std::string& out, Random& random) {
  const int level = random.oneIn(10) ? 2 : 1;
  const int lines = random.between(8, 24);
  for (int i = 0; i < lines; ++i) {
    out += textLine(random, level);
    out += lineEnd;
  }
  const int blanks = random.between(1, 5);
  for (int i = 0; i < blanks; ++i) out += lineEnd;
}

/// How many bytes of `chunk` to write when `room` bytes are left: all of it, or up to the last
/// line end that fits.
inline std::size_t wholeLines(const std::string& chunk, std::uint64_t room) {
  if (room >= chunk.size()) return chunk.size();
  if (room < lineEnd.size()) return 0;
  const std::size_t end = chunk.rfind(lineEnd, static_cast<std::size_t>(room) - lineEnd.size());
  return end == std::string::npos ? 0 : end + lineEnd.size();
}

/// Writes `size` bytes of sample text (cut after the last whole line) to `file`; false when a
/// write fails.
inline bool writeSampleText(std::FILE* file, std::uint64_t size) {
  Random random(20240417);
  std::uint64_t written = 0;
  std::string chunk;
  while (written < size) {
    chunk.clear();
    while (chunk.size() < (1U << 20)) appendParagraph(chunk, random);
    const std::size_t cut = wholeLines(chunk, size - written);
    if (std::fwrite(chunk.data(), 1, cut, file) != cut) return false;
    written += cut;
    if (cut < chunk.size()) break;  // the size is reached
  }
  return true;
}

}  // namespace sample
