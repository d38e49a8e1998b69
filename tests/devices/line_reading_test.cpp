// Reading source files line by line: the line-end rules, block boundaries and limits.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "device_fixture.h"
#include "devices/block_size.h"
#include "devices/file_channels.h"
#include "devices/whole_file_encoding.h"

namespace {
using Lines = std::vector<std::string>;

class LineReading : public DeviceFixture {
 protected:
  /// Every line of a file holding `bytes`, read the way the passes read: end test first, by
  /// the rule `choice` gives, each line as a view; that rule goes to `rule` when asked for.
  /// Read again with each line copied out, the lines must be the same.
  Lines linesOf(const std::string& bytes, LineEndChoice choice = LineEndChoice::dos,
                LineEndRule* rule = nullptr) {
    writeFile("source.txt", bytes);
    const Lines viewed = readLines(choice, rule, [](FileChannels& files, Text& room) {
      return std::string(files.readLineView(sourceChannel, room));
    });
    const Lines copied = readLines(choice, nullptr, [](FileChannels& files, Text& line) {
      files.readLine(sourceChannel, line);
      return line.str();
    });
    EXPECT_EQ(viewed, copied) << "viewed and copied lines differ";
    return viewed;
  }

 private:
  template <typename Read>
  static Lines readLines(LineEndChoice choice, LineEndRule* rule, Read read) {
    FileChannels files;
    const LineEndRule opened =
        files.openForReading(sourceChannel, "SOURCE.TXT", choice).lineEnds;
    if (rule != nullptr) *rule = opened;
    Lines lines;
    Text room;  // used again for every line, as the passes do
    while (!files.atEndOfFile(sourceChannel)) lines.push_back(read(files, room));
    EXPECT_TRUE(files.atEndOfFile(sourceChannel)) << "the end must stay";
    files.closeAll();
    return lines;
  }
};

struct LineCase {
  std::string name;
  std::string bytes;
  Lines lines;
};

/// Whole CR LF lines taking exactly `count` bytes (2 or more), none of them near the longest,
/// so that what follows them starts at a chosen place of a block.
struct Lead {
  std::string bytes;
  Lines lines;
};
Lead leadOf(std::size_t count) {
  Lead lead;
  while (lead.bytes.size() < count) {
    const std::size_t left = count - lead.bytes.size();
    // Never leave a single byte, which no line with its line end could take.
    const std::size_t length = left == 1001 ? 997 : std::min<std::size_t>(left - 2, 998);
    lead.lines.emplace_back(length, 'a');
    lead.bytes += lead.lines.back() + "\r\n";
  }
  return lead;
}

/// A case whose bytes begin with the lead of `leadBytes` bytes, then `bytes`.
LineCase afterLead(std::string name, std::size_t leadBytes, const std::string& bytes,
                   const Lines& lines) {
  Lead lead = leadOf(leadBytes);
  lead.lines.insert(lead.lines.end(), lines.begin(), lines.end());
  return {std::move(name), lead.bytes + bytes, std::move(lead.lines)};
}

TEST_F(LineReading, LineEndRules) {
  const std::string x10(10, 'x');
  const std::vector<LineCase> cases = {
      {"CR LF lines, nothing after the last", "one\r\ntwo\r\n", {"one", "two"}},
      {"last line without line end", "one\r\ntwo", {"one", "two"}},
      {"empty file", "", {}},
      {"starts with byte 26", std::string("\x1a") + "a\r\n", {}},
      {"byte 26 ends the data for good",
       "a\r\n\x1a"
       "b\r\n",
       {"a"}},
      {"byte 26 inside a line",
       "ab\x1a"
       "cd\r\n",
       {"ab"}},
      {"LF alone stays in the line", "a\nb\n", {"a\nb\n"}},
      {"CR right after LF is data", "a\n\rb\r\n", {"a\n\rb"}},
      {"CR after a run of LFs is data", "a\n\n\n\rb\r", {"a\n\n\n\rb"}},
      {"only one CR after the LFs is data", "a\n\r\rb", {"a\n\r", "b"}},
      {"LF after a data CR", "a\n\r\nb\r\n", {"a\n\r\nb"}},
      {"CR alone ends a line", "a\rb", {"a", "b"}},
      {"CR CR gives an empty line", "a\r\rb", {"a", "", "b"}},
      {"CR LF LF: the second LF begins the next line", "a\r\n\nb\r\n", {"a", "\nb"}},
      {"zero bytes dropped", std::string("a\0b\r\n", 5), {"ab"}},
      {"zero byte between LF and CR", std::string("a\n\0\rb", 5), {"a\n", "b"}},
      {"line of zero bytes only", std::string("\0\0\r\nx", 5), {"", "x"}},
      {"control bytes and high bytes kept", "\t\x01\xff\x80\x1b\r\n", {"\t\x01\xff\x80\x1b"}},
      {"every byte below 32 that ends nothing stays",
       "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0b\x0c\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17"
       "\x18\x19\x1b\x1c\x1d\x1e\x1f\r\n",
       {"\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0b\x0c\x0e\x0f\x10\x11\x12\x13\x14\x15\x16\x17"
        "\x18\x19\x1b\x1c\x1d\x1e\x1f"}},
      afterLead("CR at the last byte of a block, LF at the first of the next", blockSize - 11,
                x10 + "\r\ny", {x10, "y"}),
      afterLead("CR ending the first block, other byte next", blockSize - 11, x10 + "\ry",
                {x10, "y"}),
      afterLead("LF run across the block boundary, CR behind it", blockSize - 12,
                x10 + "\n\n\n\ry\r\n", {x10 + "\n\n\n\ry"}),
      afterLead("zero bytes across the block boundary", blockSize - 11,
                x10 + std::string(4, '\0') + "y\r\n", {x10 + "y"}),
      afterLead("line spanning the block boundary", blockSize - 500,
                std::string(1000, 's') + "\r\nnext", {std::string(1000, 's'), "next"}),
      afterLead("longest line across the block boundary", blockSize - 100,
                std::string(32767, 's') + "\r\n", {std::string(32767, 's')}),
      afterLead("byte 26 first in the second block", blockSize,
                "\x1a"
                "more",
                {}),
      {"a line of 1,000 bytes comes back whole",
       std::string(1000, 'k') + "\r\n",
       {std::string(1000, 'k')}},
  };
  for (const LineCase& c : cases) EXPECT_EQ(linesOf(c.bytes), c.lines) << c.name;
}

struct SourceCase {
  std::string name;
  std::string bytes;
  LineEndRule rule;
  Lines lines;
};

/// Numbered LF lines that take more than the first block, then `tail`.
SourceCase pastTheFirstBlock(std::string name, const std::string& tail, const Lines& tailLines) {
  SourceCase c{std::move(name), "", LineEndRule::unix, {}};
  for (int i = 0; c.bytes.size() <= blockSize; ++i) {
    c.lines.push_back("line " + std::to_string(i));
    c.bytes += c.lines.back() + "\n";
  }
  c.bytes += tail;
  c.lines.insert(c.lines.end(), tailLines.begin(), tailLines.end());
  return c;
}

// The rule of a source comes from its first block: Unix for line feeds and no carriage return,
// DOS for anything else, read as it always was.
TEST_F(LineReading, TheFirstBlockDecidesTheLineEnds) {
  const std::vector<SourceCase> cases = {
      {"LF only", "one\n\ntwo\n", LineEndRule::unix, {"one", "", "two"}},
      {"CR LF", "one\r\ntwo\r\n", LineEndRule::dos, {"one", "two"}},
      {"CR only", "one\rtwo\r", LineEndRule::dos, {"one", "two"}},
      pastTheFirstBlock("the first CR beyond the first block", "late\r\nend\n",
                        {"late\r", "end"}),
      {"LF only with a stray CR later on", "a\nb\n" + std::string(1000, 'c') + "\rd\n",
       LineEndRule::dos, {"a\nb\n" + std::string(1000, 'c'), "d\n"}},
      {"empty file", "", LineEndRule::dos, {}},
      {"one LF", "\n", LineEndRule::unix, {""}},
      {"byte 26 in a Unix file", "a\nb\n\x1a" "c\r\nd\n", LineEndRule::unix, {"a", "b"}},
      {"no line end", "just text", LineEndRule::dos, {"just text"}},
  };
  for (const SourceCase& c : cases) {
    LineEndRule rule{};
    EXPECT_EQ(linesOf(c.bytes, LineEndChoice::automatic, &rule), c.lines) << c.name;
    EXPECT_EQ(rule, c.rule) << c.name;
  }
}

// A rule given outright is kept whatever the file holds.
TEST_F(LineReading, AGivenRuleIsKept) {
  const std::string unixText = "one\ntwo\n";
  EXPECT_EQ(linesOf(unixText, LineEndChoice::dos), Lines{unixText});
  EXPECT_EQ(linesOf(unixText, LineEndChoice::unix), (Lines{"one", "two"}));
  EXPECT_EQ(linesOf("one\r\ntwo\r\n", LineEndChoice::unix), (Lines{"one\r", "two\r"}));
}

// The same text with either line end gives the same lines.
TEST_F(LineReading, SameTextEitherLineEnd) {
  const Lines text = {"  first", "", "\tsecond \x01", std::string(3000, 'w'), "last"};
  std::string dos, unix;
  for (const std::string& line : text) {
    dos += line + "\r\n";
    unix += line + "\n";
  }
  EXPECT_EQ(linesOf(dos, LineEndChoice::automatic), text);
  EXPECT_EQ(linesOf(unix, LineEndChoice::automatic), text);
}

TEST_F(LineReading, LongestLineAndOneByteMore) {
  EXPECT_EQ(linesOf(std::string(32767, 'x') + "\r\n"), Lines{std::string(32767, 'x')});
  // Zero bytes do not count: they are dropped before the line grows.
  EXPECT_EQ(linesOf(std::string(32767, 'x') + std::string(3, '\0')),
            Lines{std::string(32767, 'x')});

  // One byte too many is error 5 in either form, the line lying whole in a block or not.
  Text room;
  const std::vector<std::pair<const char*, std::function<void(FileChannels&)>>> forms = {
      {"copied", [](FileChannels& files) { files.readLine(sourceChannel); }},
      {"viewed", [&room](FileChannels& files) { files.readLineView(sourceChannel, room); }},
  };
  const Lead lead = leadOf(blockSize - 1000);
  const struct {
    const char* name;
    std::string bytes;
    std::size_t before;  ///< lines ahead of the long one
  } sources[] = {
      {"one block", std::string(32768, 'x') + "\r\n", 0},
      {"across blocks", lead.bytes + std::string(32768, 'x') + "\r\n", lead.lines.size()},
      {"Unix", "\n" + std::string(32768, 'x') + "\n", 1},
  };
  for (const auto& [form, read] : forms) {
    for (const auto& source : sources) {
      writeFile("long.txt", source.bytes);
      FileChannels files;
      files.openForReading(sourceChannel, "LONG.TXT", LineEndChoice::automatic);
      for (std::size_t i = 0; i < source.before; ++i) read(files);
      EXPECT_EQ(raisedError([&] { read(files); }), 5) << form << ", " << source.name;
      files.closeAll();
    }
    // Endless zero bytes (a source such as /dev/zero) end the reading instead of running
    // forever.
    FileChannels files;
    files.openForReading(sourceChannel, "/dev/zero");
    EXPECT_EQ(raisedError([&] { read(files); }), 5) << form << ", /dev/zero";
    files.closeAll();
  }
}

// A line too long under the DOS rule that the first block chose, and that holds line feeds,
// tells of the Unix rule; a rule given, or a long line without line feeds, does not.
TEST_F(LineReading, ALongLineOfLineFeedsUnderTheFoundDosRuleHintsAtTheUnixRule) {
  std::string feeds;
  while (feeds.size() <= 32768) feeds += "word\n";
  const std::string carriages(3000, '\r');  // enough carriage returns for the DOS rule
  const struct {
    const char* name;
    std::string bytes;
    LineEndChoice choice;
    ErrorHint hint;
  } cases[] = {
      {"found DOS, line feeds", carriages + feeds + "\r\n", LineEndChoice::automatic,
       ErrorHint::readByLineFeeds},
      {"given DOS, line feeds", carriages + feeds + "\r\n", LineEndChoice::dos, ErrorHint::none},
      {"found DOS, no line feed", std::string(32768, 'x') + "\r\n", LineEndChoice::automatic,
       ErrorHint::none},
      {"found Unix", "\n" + std::string(32768, 'x') + "\n", LineEndChoice::automatic,
       ErrorHint::none},
  };
  for (const auto& c : cases) {
    writeFile("long.txt", c.bytes);
    FileChannels files;
    files.openForReading(sourceChannel, "LONG.TXT", c.choice);
    try {
      while (!files.atEndOfFile(sourceChannel)) files.readLine(sourceChannel);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const RunError& error) {
      EXPECT_EQ(error.number(), errors::illegalFunctionCall) << c.name;
      EXPECT_EQ(error.hint(), c.hint) << c.name;
    }
    files.closeAll();
  }
}

// A line that needs nothing but cutting out is a view into the block; one that needs more is
// gathered into the room lent.
TEST_F(LineReading, PlainLinesAreNotCopied) {
  const Lead lead = leadOf(blockSize - 11);  // ten bytes and the CR end the first block
  const struct {
    const char* name;
    std::string bytes;
    LineEndChoice choice;
    bool inRoom;
    std::size_t skipped = 0;  ///< lines read before the one looked at
  } cases[] = {
      {"CR LF line", "plain\r\nnext\r\n", LineEndChoice::dos, false},
      {"LF line", "plain\nnext\n", LineEndChoice::unix, false},
      {"CR LF line of 32,767 bytes", std::string(32767, 'x') + "\r\n", LineEndChoice::dos, false},
      {"zero byte", std::string("pl\0ain\r\n", 8), LineEndChoice::dos, true},
      {"LF inside a DOS line", "pl\nain\r\n", LineEndChoice::dos, true},
      {"byte 26 ending the line", "plain\x1a", LineEndChoice::dos, true},
      {"no line end before the end of the file", "plain", LineEndChoice::dos, true},
      {"CR at the end of the block", lead.bytes + "xxxxxxxxxx\r\nnext\r\n", LineEndChoice::dos,
       true, lead.lines.size()},
      {"the line after it", lead.bytes + "xxxxxxxxxx\r\nnext\r\n", LineEndChoice::dos, false,
       lead.lines.size() + 1},
  };
  for (const auto& c : cases) {
    writeFile("plain.txt", c.bytes);
    FileChannels files;
    files.openForReading(sourceChannel, "PLAIN.TXT", c.choice);
    Text room;
    for (std::size_t i = 0; i < c.skipped; ++i) files.readLineView(sourceChannel, room);
    const std::string_view line = files.readLineView(sourceChannel, room);
    EXPECT_EQ(line.data() == room.view().data(), c.inRoom) << c.name;
    files.closeAll();
  }
}

// A view stays as it was until the next read, though the reading ahead fills other blocks
// meanwhile: it is given time to fill all it can while a view of each block is held.
TEST_F(LineReading, AViewOutlastsTheReadingAhead) {
  std::string bytes;
  Lines expected;
  for (int i = 0; bytes.size() < 20 * blockSize; ++i) {
    expected.push_back("line " + std::to_string(i));
    bytes += expected.back() + "\r\n";
  }
  writeFile("ahead.txt", bytes);
  FileChannels files;
  files.openForReading(sourceChannel, "AHEAD.TXT");
  Text room;
  const std::size_t linesPerBlock = blockSize / expected.back().size();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_FALSE(files.atEndOfFile(sourceChannel));
    const std::string_view line = files.readLineView(sourceChannel, room);
    if (i % linesPerBlock == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(line, expected[i]) << "line " << i;
  }
  EXPECT_TRUE(files.atEndOfFile(sourceChannel));
  files.closeAll();
}

/// The number of read calls this process has made so far, from /proc/self/io.
long readCalls() {
  const std::string io = readFile("/proc/self/io");
  return std::stol(io.substr(io.find("syscr: ") + 7));
}

TEST_F(LineReading, OneHostReadPerBlock) {
  std::string bytes;
  for (int i = 0; bytes.size() < 10 * blockSize; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  bytes.resize(10 * blockSize);
  writeFile("blocks.txt", bytes);
  const long first = readCalls();
  const long measuring = readCalls() - first;  // the reads of one look at the count
  // Deciding the line ends from the first block reads nothing more.
  for (const LineEndChoice choice : {LineEndChoice::dos, LineEndChoice::automatic}) {
    FileChannels files;
    const long before = readCalls();
    files.openForReading(sourceChannel, "BLOCKS.TXT", choice);
    std::size_t lines = 0;
    while (!files.atEndOfFile(sourceChannel)) lines += files.readLine(sourceChannel).size() > 0;
    const long reads = readCalls() - before - measuring;
    files.closeAll();
    EXPECT_GT(lines, 500u);
    EXPECT_EQ(reads, 10 + 1) << "ten full blocks and the read that meets the end";
  }
}

TEST_F(LineReading, ReadingPastTheEndAndReopening) {
  writeFile("a.txt", "only\r\n");
  FileChannels files;
  files.openForReading(sourceChannel, "A.TXT");
  EXPECT_EQ(files.readLine(sourceChannel).str(), "only");
  EXPECT_EQ(raisedError([&] { files.readLine(sourceChannel); }), 62);
  Text room;
  EXPECT_EQ(raisedError([&] { files.readLineView(sourceChannel, room); }), 62);
  files.closeAll();
  // A second opening starts afresh from the first byte.
  files.openForReading(sourceChannel, "A.TXT");
  EXPECT_EQ(files.readLine(sourceChannel).str(), "only");
  files.closeAll();
}

TEST_F(LineReading, ChannelNumbersAndModes) {
  writeFile("a.txt", "x\r\n");
  FileChannels files;
  EXPECT_EQ(raisedError([&] { files.openForReading(ChannelNumber(0), "A.TXT"); }), 52);
  EXPECT_EQ(raisedError([&] { files.openForReading(ChannelNumber(256), "A.TXT"); }), 52);
  EXPECT_EQ(raisedError([&] { files.readLine(ChannelNumber(3)); }), 52);
  EXPECT_EQ(raisedError([&] { files.atEndOfFile(ChannelNumber(-1)); }), 52);
  files.openForReading(ChannelNumber(255), "A.TXT");
  EXPECT_EQ(raisedError([&] { files.openForReading(ChannelNumber(255), "A.TXT"); }), 55);
  EXPECT_EQ(raisedError([&] { files.writeLine(ChannelNumber(255), "no"); }), 54);
  files.closeAll();
  EXPECT_EQ(readFile("a.txt"), "x\r\n");
  files.closeAll();  // with nothing open it does nothing
}
}  // namespace

namespace {
// The encoding of a source is decided at its opening; a UTF-8 byte-order mark belongs to no
// line, under either line-end rule.
TEST_F(LineReading, EncodingAndByteOrderMarkAtTheOpening) {
  const std::string mark = "\xEF\xBB\xBF";
  const struct {
    const char* name;
    std::string bytes;
    EncodingChoice choice;
    SourceForm form;
    Lines lines;
  } cases[] = {
      {"mark alone", mark, EncodingChoice::automatic,
       {LineEndRule::dos, TextEncoding::utf8, true}, {}},
      {"mark and CR LF lines", mark + "one\r\ntwo\r\n", EncodingChoice::automatic,
       {LineEndRule::dos, TextEncoding::utf8, true}, {"one", "two"}},
      {"mark and Unix lines", mark + "one\n", EncodingChoice::automatic,
       {LineEndRule::unix, TextEncoding::utf8, true}, {"one"}},
      {"mark on an empty line", mark + "\r\nx\r\n", EncodingChoice::automatic,
       {LineEndRule::dos, TextEncoding::utf8, true}, {"", "x"}},
      {"given UTF-8 leaves the mark out too", mark + "a\r\n", EncodingChoice::utf8,
       {LineEndRule::dos, TextEncoding::utf8, true}, {"a"}},
      {"code page 437 keeps the mark as text", mark + "a\r\n", EncodingChoice::cp437,
       {LineEndRule::dos, TextEncoding::cp437, false}, {mark + "a"}},
      {"UTF-8 without a mark", "Caf\xC3\xA9\r\n", EncodingChoice::automatic,
       {LineEndRule::dos, TextEncoding::utf8, false}, {"Caf\xC3\xA9"}},
      {"a mark later is text", "a\r\n" + mark + "b\r\n", EncodingChoice::automatic,
       {LineEndRule::dos, TextEncoding::utf8, false}, {"a", mark + "b"}},
      {"Latin-1 stays code page 437", "Caf\xE9\r\n", EncodingChoice::automatic,
       {LineEndRule::dos, TextEncoding::cp437, false}, {"Caf\xE9"}},
  };
  for (const auto& c : cases) {
    writeFile("source.txt", c.bytes);
    FileChannels files;
    const SourceForm form =
        files.openForReading(sourceChannel, "SOURCE.TXT", LineEndChoice::automatic, c.choice);
    EXPECT_EQ(form.lineEnds, c.form.lineEnds) << c.name;
    EXPECT_EQ(form.encoding, c.form.encoding) << c.name;
    EXPECT_EQ(form.byteOrderMark, c.form.byteOrderMark) << c.name;
    Lines lines;
    while (!files.atEndOfFile(sourceChannel)) lines.push_back(files.readLine(sourceChannel).str());
    EXPECT_EQ(lines, c.lines) << c.name;
    files.closeAll();
  }
}

// The encoding of a whole file, read through on a thread of its own by reads at offsets
// while the channel reads the lines: the lines come whole and in order all the same.
TEST_F(LineReading, TheWholeFilesEncodingIsFoundAlongsideTheLines) {
  const std::string lines = [] {
    std::string text;
    while (text.size() < 1024 * 1024) text += "a line of ASCII\r\n";
    return text;
  }();
  const struct {
    const char* name;
    std::string bytes;
    bool settledAtOpening;
    TextEncoding encoding;
  } cases[] = {
      {"ASCII throughout", lines, false, TextEncoding::cp437},
      {"UTF-8 after 1 MiB", lines + "caf\xC3\xA9\r\n", false, TextEncoding::utf8},
      {"a byte that is no UTF-8 after 1 MiB", "caf\xC3\xA9\r\n" + lines + "\xFF\r\n", false,
       TextEncoding::cp437},
      {"the data end before it", "caf\xC3\xA9\r\n\x1A" + lines + "\xFF", true,
       TextEncoding::utf8},
  };
  for (const auto& c : cases) {
    writeFile("source.txt", c.bytes);
    FileChannels files;
    const SourceForm form = files.openForReading(sourceChannel, "SOURCE.TXT",
                                                 LineEndChoice::automatic,
                                                 EncodingChoice::automatic);
    EXPECT_EQ(form.encodingSettled, c.settledAtOpening) << c.name;
    std::unique_ptr<WholeFileEncoding> whole =
        WholeFileEncoding::start(files.readDescriptor(sourceChannel));
    std::string read;
    while (!files.atEndOfFile(sourceChannel)) read += files.readLine(sourceChannel).str() + "\r\n";
    EXPECT_EQ(read, c.bytes.substr(0, c.bytes.find('\x1A'))) << c.name;
    EXPECT_EQ(c.settledAtOpening ? form.encoding : whole->encoding(), c.encoding) << c.name;
    whole.reset();  // its descriptor stays open while it reads
    files.closeAll();
  }
  // Left before its end, the reading stops and its thread is gone.
  writeFile("source.txt", lines + lines + lines);
  FileChannels files;
  files.openForReading(sourceChannel, "SOURCE.TXT", LineEndChoice::automatic,
                       EncodingChoice::automatic);
  WholeFileEncoding::start(files.readDescriptor(sourceChannel)).reset();
  files.closeAll();
}
}  // namespace
