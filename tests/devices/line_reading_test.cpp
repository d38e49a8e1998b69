// Reading source files line by line: the line-end rules, block boundaries and limits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_fixture.h"
#include "devices/block_size.h"
#include "devices/file_channels.h"

namespace {
using Lines = std::vector<std::string>;

class LineReading : public DeviceFixture {
 protected:
  /// Every line of a file holding `bytes`, read the way the passes read: end test first.
  Lines linesOf(const std::string& bytes) {
    writeFile("source.txt", bytes);
    FileChannels files;
    files.openForReading(sourceChannel, "SOURCE.TXT");
    Lines lines;
    while (!files.atEndOfFile(sourceChannel)) lines.push_back(files.readLine(sourceChannel).str());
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

TEST_F(LineReading, LineEndRules) {
  const std::string s512(blockSize, 's');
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
      {"CR at the last byte of a block, LF at the first of the next",
       std::string(blockSize - 1, 'x') + "\r\ny",
       {std::string(blockSize - 1, 'x'), "y"}},
      {"CR ending the first block, other byte next",
       std::string(blockSize - 1, 'x') + "\ry",
       {std::string(blockSize - 1, 'x'), "y"}},
      {"LF run across the block boundary, CR behind it",
       std::string(blockSize - 2, 'x') + "\n\n\n\ry\r\n",
       {std::string(blockSize - 2, 'x') + "\n\n\n\ry"}},
      {"line spanning three blocks", s512 + s512 + "tail\r\nnext", {s512 + s512 + "tail", "next"}},
      {"byte 26 first in the second block",
       s512 + "\x1a"
              "more",
       {s512}},
      {"a line of 1,000 bytes comes back whole",
       std::string(1000, 'k') + "\r\n",
       {std::string(1000, 'k')}},
  };
  for (const LineCase& c : cases) EXPECT_EQ(linesOf(c.bytes), c.lines) << c.name;
}

TEST_F(LineReading, LongestLineAndOneByteMore) {
  EXPECT_EQ(linesOf(std::string(32767, 'x') + "\r\n"), Lines{std::string(32767, 'x')});
  // Zero bytes do not count: they are dropped before the line grows.
  EXPECT_EQ(linesOf(std::string(32767, 'x') + std::string(3, '\0')),
            Lines{std::string(32767, 'x')});

  writeFile("long.txt", std::string(32768, 'x') + "\r\n");
  FileChannels files;
  files.openForReading(sourceChannel, "LONG.TXT");
  EXPECT_EQ(raisedError([&] { files.readLine(sourceChannel); }), 5);
  files.closeAll();

  // Endless zero bytes (a source such as /dev/zero) end the reading instead of running forever.
  files.openForReading(sourceChannel, "/dev/zero");
  EXPECT_EQ(raisedError([&] { files.readLine(sourceChannel); }), 5);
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
  FileChannels files;
  files.openForReading(sourceChannel, "BLOCKS.TXT");
  const long before = readCalls();
  std::size_t lines = 0;
  while (!files.atEndOfFile(sourceChannel)) lines += files.readLine(sourceChannel).size() > 0;
  const long reads = readCalls() - before - measuring;
  files.closeAll();
  EXPECT_GT(lines, 500u);
  EXPECT_EQ(reads, 10 + 1) << "ten full blocks and the read that meets the end";
}

TEST_F(LineReading, ReadingPastTheEndAndReopening) {
  writeFile("a.txt", "only\r\n");
  FileChannels files;
  files.openForReading(sourceChannel, "A.TXT");
  EXPECT_EQ(files.readLine(sourceChannel).str(), "only");
  EXPECT_EQ(raisedError([&] { files.readLine(sourceChannel); }), 62);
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
