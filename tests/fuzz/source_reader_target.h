#pragma once
// Fuzz target: any bytes as a source file, read to its end through the channel table and
// compared line by line with the line-end rules of text files applied one byte at a time.
// The bytes are placed around a block edge, so that each of them can fall on any side of it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/block_size.h"
#include "devices/file_channels.h"
#include "base/run_error.h"
#include "fuzz_support.h"
#include "base/bounded_text.h"

namespace source_reader {

constexpr char carriageReturn = 13;
constexpr char lineFeed = 10;
constexpr char endOfData = 26;

/// The lines a reader must deliver, and whether the line after them is too long (error 5).
struct ExpectedLines {
  std::vector<std::string> lines;
  bool tooLong = false;
};

/// The length of the run of ordinary bytes at `at`: no zero byte, and no line end of `rule`
/// (CR and LF under the DOS rule, LF under the Unix rule).
FUZZ_CHECKER inline std::size_t ordinaryRun(std::string_view data, std::size_t at,
                                            LineEndRule rule) {
  const bool dos = rule == LineEndRule::dos;
  std::size_t end = at;
  while (end < data.size() && (!dos || data[end] != carriageReturn) && data[end] != lineFeed &&
         data[end] != 0) {
    ++end;
  }
  return end - at;
}

/// The next line of `data` from `at` on, by the rules taken one byte at a time (runs of
/// ordinary bytes are copied whole, which changes nothing but the speed).
FUZZ_CHECKER inline std::string nextLine(std::string_view data, std::size_t& at, LineEndRule rule) {
  std::string line;
  while (at < data.size()) {
    const std::size_t run = ordinaryRun(data, at, rule);
    line.append(data.substr(at, run));
    at += run;
    if (at == data.size()) break;
    const char b = data[at++];
    if (b == lineFeed && rule == LineEndRule::unix) return line;
    if (b == carriageReturn) {
      if (at < data.size() && data[at] == lineFeed) ++at;
      return line;
    }
    if (b == lineFeed) {
      line += b;
      while (at < data.size() && data[at] == lineFeed) line += data[at++];
      if (at < data.size() && data[at] == carriageReturn) line += data[at++];
    }
  }
  return line;
}

FUZZ_CHECKER inline ExpectedLines expectedLines(std::string_view bytes,
                                                LineEndRule rule = LineEndRule::dos) {
  const std::string_view data = bytes.substr(0, bytes.find(endOfData));
  ExpectedLines expected;
  for (std::size_t at = 0; at < data.size();) {
    std::string line = nextLine(data, at, rule);
    if (line.size() > Text::maxLength) {
      expected.tooLong = true;
      break;
    }
    expected.lines.push_back(std::move(line));
  }
  return expected;
}

/// The rule the first block of `bytes` gives: Unix when its data holds a line feed and no
/// carriage return.
FUZZ_CHECKER inline LineEndRule expectedRule(std::string_view bytes) {
  const std::string_view first = bytes.substr(0, blockSize);
  const std::string_view data = first.substr(0, first.find(endOfData));
  const bool unix = data.find(lineFeed) != std::string_view::npos &&
                    data.find(carriageReturn) == std::string_view::npos;
  return unix ? LineEndRule::unix : LineEndRule::dos;
}

/// Under the DOS rule a carriage return may stand in a line only right behind a line feed;
/// under the Unix rule no line feed stands in a line. No zero byte and no byte 26 is ever
/// delivered.
FUZZ_CHECKER inline void checkLineBytes(std::string_view line, LineEndRule rule) {
  require(line.find('\0') == std::string_view::npos, "a zero byte was delivered");
  require(line.find(endOfData) == std::string_view::npos, "byte 26 was delivered");
  if (rule == LineEndRule::unix) {
    require(line.find(lineFeed) == std::string_view::npos, "a line feed in a Unix line");
    return;
  }
  for (std::size_t at = line.find(carriageReturn); at != std::string_view::npos;
       at = line.find(carriageReturn, at + 1)) {
    require(at > 0 && line[at - 1] == lineFeed,
            "a carriage return not behind a line feed was delivered", at);
  }
}

/// The two ways of reading a line: copied into a text of its own, or viewed in place (in the
/// block where the line lies whole in it, else in a room the reader is lent).
enum class ReadForm { copied, viewed };

/// Reads lines of sourceChannel in one form; the line read last stays valid until the next.
class FormReader {
 public:
  FormReader(FileChannels& files, ReadForm form) : files_(files), form_(form) {}
  std::string_view next() {
    if (form_ == ReadForm::viewed) return files_.readLineView(sourceChannel, room_);
    copied_ = files_.readLine(sourceChannel);
    return copied_.view();
  }

 private:
  FileChannels& files_;
  ReadForm form_;
  Text room_;
  Text copied_;
};

/// The next read must raise `expected`; `what` names the case in the finding.
inline void requireReadError(FormReader& reader, ErrorNumber expected, const char* what) {
  try {
    reader.next();
  } catch (const RunError& error) {
    require(error.number() == expected, what, static_cast<std::size_t>(error.number().value));
    return;
  }
  require(false, what);
}

inline void readAndCompare(FileChannels& files, ReadForm form, const ExpectedLines& expected,
                           LineEndRule rule) {
  FormReader reader(files, form);
  for (std::size_t i = 0; i < expected.lines.size(); ++i) {
    require(!files.atEndOfFile(sourceChannel), "end of file before a line", i + 1);
    require(!files.atEndOfFile(sourceChannel), "atEndOfFile consumed a byte");
    const std::string_view line = reader.next();
    checkLineBytes(line, rule);
    require(line == expected.lines[i], "a line differs from the rules", i + 1);
  }
  if (expected.tooLong) {
    requireReadError(reader, errors::illegalFunctionCall, "a line past 32,767 bytes: not error 5");
    return;
  }
  require(files.atEndOfFile(sourceChannel), "not at the end after the last line");
  requireReadError(reader, errors::inputPastEndOfFile, "reading past the end: not error 62");
}

/// How many bytes of the input, at most, may come before the first block edge.
constexpr std::size_t furthestBeforeEdge = 4096;

/// The source for an input: its first two bytes say how many of the rest lie before the first
/// block edge; plain lines fill the block up to them.
inline std::string sourceOf(std::string_view bytes) {
  FuzzInput in(bytes);
  const std::size_t high = in.byte();
  const std::size_t beforeEdge = (high << 8 | in.byte()) % furthestBeforeEdge;
  const std::string filler = std::string(1000, 'f') + "\r\n";
  std::string source;
  while (source.size() + beforeEdge < blockSize) source += filler;
  source.resize(blockSize - beforeEdge);
  source += in.rest();
  return source;
}

/// Writes the source of `bytes` and reads it back by each rule and by the rule its first
/// block gives, in each form; every line must be what the rules give.
inline void run(std::string_view bytes) {
  const std::string path = scratch().file("source");
  const std::string source = sourceOf(bytes);
  writeBytes(path, source);
  const struct {
    LineEndChoice choice;
    LineEndRule rule;
  } readings[] = {
      {LineEndChoice::dos, LineEndRule::dos},
      {LineEndChoice::unix, LineEndRule::unix},
      {LineEndChoice::automatic, expectedRule(source)},
  };
  for (const auto& reading : readings) {
    const ExpectedLines expected = expectedLines(source, reading.rule);
    for (const ReadForm form : {ReadForm::copied, ReadForm::viewed}) {
      FileChannels files;
      const LineEndRule rule =
          files.openForReading(sourceChannel, Text(path), reading.choice).lineEnds;
      require(rule == reading.rule, "the rule of the first block differs");
      readAndCompare(files, form, expected, rule);
      files.closeAll();
    }
  }
}

}  // namespace source_reader
