#pragma once
// A deterministic sample text for the benchmarks: paragraphs indented by 4 spaces (one in ten
// by 8), runs of 1 to 5 blank lines between them, one line in seven 80 to 200 columns long
// (a quarter of those with no space after column 50, for the hard break), CR LF line ends.
// In English (ASCII), Greek (UTF-8, two bytes a letter) or Chinese (UTF-8, three bytes and two
// columns a character, no spaces between words). The same size always gives the same bytes.

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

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

inline constexpr std::array<std::string_view, 24> greekWords = {
    "το", "περιθώριο", "μιας", "γραμμής", "κειμένου", "αρχείο",
    "είναι", "οθόνη", "και", "απαντά", "κάθε", "ερώτηση",
    "κενές", "γραμμές", "δύο", "παράγραφος", "τέσσερα", "κενά",
    "μακριά", "μια", "φορά", "μετά", "εκτυπωτής", "αντίγραφο"};

inline constexpr std::array<std::string_view, 24> chineseWords = {
    "文本", "文件", "的", "左", "边距", "由",
    "操作员", "设定", "他", "阅读", "屏幕", "并",
    "回答", "每个", "问题", "空行", "限制为", "两行",
    "段落", "缩进", "四个空格", "长行", "被折叠一次", "。"};

/// The language of a sample: its words, what stands between them, the letters of a long word.
enum class Writing { english, greek, chinese };

struct Script {
  const std::string_view* words;
  std::size_t wordCount;
  std::string_view separator;  ///< between words: a space, or nothing
  char32_t firstLetter;        ///< the letters of a long token: 26 from this one
  std::size_t letterColumns;   ///< the columns a letter takes
};

inline Script scriptOf(Writing writing) {
  switch (writing) {
    case Writing::greek:
      return {greekWords.data(), greekWords.size(), " ", U'\u03b1', 1};
    case Writing::chinese:
      return {chineseWords.data(), chineseWords.size(), "", U'\u4e00', 2};
    case Writing::english:
      break;
  }
  return {words.data(), words.size(), " ", U'a', 1};
}

inline constexpr std::string_view indent = "    ";
inline constexpr std::string_view lineEnd = "\r\n";

/// `c` in UTF-8 (below U+10000).
inline void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

/// The columns of `text`: a character of three bytes or more counts 2 (the Chinese ones
/// here), any other 1.
inline std::size_t columnsOf(std::string_view text) {
  std::size_t columns = 0;
  for (const char byte : text) {
    const auto b = static_cast<unsigned char>(byte);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte
    columns += b >= 0xE0 ? 2 : 1;
  }
  return columns;
}

/// A line being made, and its columns so far.
struct LineInMaking {
  std::string text;
  std::size_t columns = 0;
  void add(std::string_view piece, std::size_t pieceColumns) {
    text += piece;
    columns += pieceColumns;
  }
};

/// Words after the indentation until the line holds `length` columns or more.
inline void appendWords(LineInMaking& line, Random& random, std::size_t length,
                        const Script& script) {
  while (line.columns < length) {
    if (!line.text.empty() && line.text.back() != ' ') {
      line.add(script.separator, script.separator.size());
    }
    const std::string_view word = script.words[random.next() % script.wordCount];
    line.add(word, columnsOf(word));
  }
}

/// English words until `line` holds `length` characters or more.
inline void appendWords(std::string& line, Random& random, std::size_t length) {
  LineInMaking making;
  making.text = std::move(line);
  making.columns = making.text.size();
  appendWords(making, random, length, scriptOf(Writing::english));
  line = std::move(making.text);
}

/// A token with no space in it, so that the line gets the hard break with "-" marks.
inline void appendToken(LineInMaking& line, Random& random, std::size_t length,
                        const Script& script) {
  line.add(" ", 1);
  while (line.columns < length) {
    std::string letter;
    appendUtf8(letter, script.firstLetter + static_cast<char32_t>(random.between(0, 25)));
    line.add(letter, script.letterColumns);
  }
}

/// One text line: mostly 50 to 78 columns, one in seven 80 to 210 columns long.
inline std::string textLine(Random& random, int indentLevel,
                            const Script& script = scriptOf(Writing::english)) {
  LineInMaking line;
  for (int i = 0; i < indentLevel; ++i) line.add(indent, indent.size());
  if (!random.oneIn(7)) {
    appendWords(line, random, static_cast<std::size_t>(random.between(50, 68)), script);
    return line.text;
  }
  const auto length = static_cast<std::size_t>(random.between(80, 200));
  if (random.oneIn(4)) {
    appendWords(line, random, 50, script);
    appendToken(line, random, length, script);
  } else {
    appendWords(line, random, length, script);
  }
  return line.text;
}

/// One paragraph of 8 to 24 lines (one in ten a quotation indented by 8) and its blank run.
inline void appendParagraph(std::string& out, Random& random,
                            const Script& script = scriptOf(Writing::english)) {
  const int level = random.oneIn(10) ? 2 : 1;
  const int lines = random.between(8, 24);
  for (int i = 0; i < lines; ++i) {
    out += textLine(random, level, script);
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

/// Writes `size` bytes of sample text in `writing` (cut after the last whole line) to `file`;
/// false when a write fails.
inline bool writeSampleText(std::FILE* file, std::uint64_t size,
                            Writing writing = Writing::english) {
  Random random(20240417);
  const Script script = scriptOf(writing);
  std::uint64_t written = 0;
  std::string chunk;
  while (written < size) {
    chunk.clear();
    while (chunk.size() < (1U << 20)) appendParagraph(chunk, random, script);
    const std::size_t cut = wholeLines(chunk, size - written);
    if (std::fwrite(chunk.data(), 1, cut, file) != cut) return false;
    written += cut;
    if (cut < chunk.size()) break;  // the size is reached
  }
  return true;
}

}  // namespace sample
