// Sources that no text editor makes: a line of 40 MB, every byte value, a pipe, an endless
// device, files that change between two reads or while open, and names the host refuses.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../fuzz/source_reader_target.h"
#include "device_fixture.h"
#include "devices/block_size.h"
#include "devices/file_channels.h"
#include "devices/read_ahead.h"

namespace {
using Lines = std::vector<std::string>;

class HostileFiles : public DeviceFixture {
 protected:
  /// Every line of the source `name`, read the way the passes read: end test first.
  static Lines readAll(FileChannels& files, const std::string& name) {
    files.openForReading(sourceChannel, Text(name));
    Lines lines;
    while (!files.atEndOfFile(sourceChannel)) lines.push_back(files.readLine(sourceChannel).str());
    files.closeAll();
    return lines;
  }
};

long peakResidentKilobytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

/// The read offset of the descriptor this process holds open on `path`, or -1.
long readOffsetOf(const std::string& path) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) != path) continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    std::string field;
    long position = -1;
    while (info >> field) {
      if (field == "pos:" && info >> position) return position;
    }
  }
  return -1;
}

// A line of 40 MB with no line end: error 5 once the line passes the longest text, with the
// file read no further than that and memory kept flat.
TEST_F(HostileFiles, HugeLineFailsAtTheLimitWithFlatMemory) {
  constexpr std::size_t megabyte = 1 << 20;
  constexpr std::size_t lineSize = 40 * megabyte;
  {
    std::ofstream out(path("huge.txt"), std::ios::binary);
    const std::string chunk(megabyte, 'a');
    for (std::size_t written = 0; written < lineSize; written += chunk.size()) out << chunk;
  }
  const long before = peakResidentKilobytes();
  FileChannels files;
  files.openForReading(sourceChannel, "HUGE.TXT");
  ASSERT_FALSE(files.atEndOfFile(sourceChannel));
  EXPECT_EQ(raisedError([&] { files.readLine(sourceChannel); }), 5);
  const long offset = readOffsetOf(path("huge.txt"));
  EXPECT_GT(offset, static_cast<long>(Text::maxLength));
  // A regular file is read ahead by at most the reader's ring of blocks.
  EXPECT_LE(offset, static_cast<long>(Text::maxLength + (ReadAhead::depth + 1) * blockSize))
      << "read on past the limit";
  files.closeAll();
  EXPECT_LT(peakResidentKilobytes() - before, 4 * 1024) << "memory grew with the line";
}

/// Bytes of every value, in orders that put each one next to CR, LF, 0 and 26.
std::vector<std::string> binarySources() {
  std::string ascending;
  for (int b = 0; b < 256; ++b) ascending += static_cast<char>(b);
  std::string descending(ascending.rbegin(), ascending.rend());
  const std::string neighbours[] = {"\r", "\n", "\r\n", "\n\r", std::string(1, '\0')};
  std::string besideLineEnds;
  for (int b = 0; b < 256; ++b) {
    for (const std::string& around : neighbours) {
      besideLineEnds += around + static_cast<char>(b) + around;
    }
  }
  std::mt19937 random(26);
  std::string noise(100000, '\0');
  for (char& c : noise) c = static_cast<char>(random() % 256);
  std::string noEndByte = noise;
  for (char& c : noEndByte) c = c == 26 ? 'z' : c;
  return {ascending, descending, besideLineEnds, noise, noEndByte};
}

// Binary files read by the line-end rules applied one byte at a time, across block edges.
TEST_F(HostileFiles, BinaryFilesFollowTheLineEndRules) {
  for (const std::string& bytes : binarySources()) {
    EXPECT_NO_THROW(source_reader::run(bytes)) << "source of " << bytes.size() << " bytes";
  }
}

/// A FIFO `fifo` made and written from another thread: `pieces` one by one, 20 ms apart,
/// then closed. Join the thread once the reading is done.
std::thread fifoWriter(const std::string& fifo, std::vector<std::string> pieces) {
  EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  return std::thread([fifo, pieces = std::move(pieces)] {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    for (const std::string& piece : pieces) {
      (void)!::write(fd, piece.data(), piece.size());
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(fd);
  });
}

// A pipe works as a stream: short reads are no end, the writer's close is.
TEST_F(HostileFiles, FifoWithAWriterReadsAsAStream) {
  std::thread writer = fifoWriter(path("pipe"), {"on", "e\r\ntw", "o\n", "more\r", "\nlast"});
  FileChannels files;
  const Lines lines = readAll(files, "PIPE");
  writer.join();
  EXPECT_EQ(lines, (Lines{"one", "two\nmore", "last"}));
}

// Deciding the line ends of a pipe waits for its first block whole, piece by piece.
TEST_F(HostileFiles, FifoLineEndsDecidedFromItsFirstPieces) {
  std::thread writer = fifoWriter(path("pipe"), {"on", "e\ntw", "o\n", "la", "st\r\n"});
  FileChannels files;
  const LineEndRule rule =
      files.openForReading(sourceChannel, "PIPE", LineEndChoice::automatic).lineEnds;
  Lines lines;
  while (!files.atEndOfFile(sourceChannel)) lines.push_back(files.readLine(sourceChannel).str());
  files.closeAll();
  writer.join();
  EXPECT_EQ(rule, LineEndRule::dos) << "the CR of the last piece counts";
  EXPECT_EQ(lines, (Lines{"one\ntwo\nlast"}));
}

/// Runs `action` in a child given `seconds` to end: the error it raised (0 for none), or
/// -1 when it did not end in time or ended abnormally.
int raisedErrorWithin(unsigned seconds, const std::function<void()>& action) {
  return raisedErrorInChild([&] {
    ::alarm(seconds);
    action();
  });
}

// An endless device of zero bytes: every byte is dropped, so the line never ends; reading it
// must still come to an end (a line or an error), not spin for ever.
TEST_F(HostileFiles, EndlessZeroDeviceDoesNotHang) {
  const int outcome = raisedErrorWithin(5, [] {
    FileChannels files;
    files.openForReading(sourceChannel, "/dev/zero");
    if (!files.atEndOfFile(sourceChannel)) files.readLine(sourceChannel);
  });
  EXPECT_NE(outcome, -1) << "readLine on /dev/zero did not end within 5 seconds";
  EXPECT_NE(outcome, 250) << "an exception other than a raised error";
}

struct ChangeCase {
  const char* name;
  std::string first;
  std::string second;
};

std::string numberedLines(int count) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  return bytes;
}

Lines expectedLinesOf(const std::string& bytes) {
  return source_reader::expectedLines(bytes).lines;
}

// The survey's read and the pass's read each see the file as it is at their opening.
TEST_F(HostileFiles, EachOpeningSeesTheFileAsItIsThen) {
  const ChangeCase cases[] = {
      {"grows", numberedLines(2), numberedLines(2000)},
      {"shrinks", numberedLines(2000), numberedLines(1)},
      {"empties", numberedLines(300), ""},
      {"gains an end byte", numberedLines(300), numberedLines(3) + "\x1a" + numberedLines(300)},
  };
  for (const ChangeCase& c : cases) {
    writeFile("source.txt", c.first);
    FileChannels files;
    EXPECT_EQ(readAll(files, "SOURCE.TXT"), expectedLinesOf(c.first)) << c.name;
    writeFile("source.txt", c.second);
    EXPECT_EQ(readAll(files, "SOURCE.TXT"), expectedLinesOf(c.second)) << c.name;
  }
}

// Cut short while open: what the block buffer holds is delivered, then the data ends at the
// file's new end without an error. Grown while open: the added lines are read too.
TEST_F(HostileFiles, FileChangedWhileOpenEndsAtItsNewEnd) {
  const std::string content = numberedLines(20000);
  ASSERT_GT(content.size(), blockSize);
  writeFile("source.txt", content);
  FileChannels files;
  files.openForReading(sourceChannel, "SOURCE.TXT");
  EXPECT_EQ(files.readLine(sourceChannel).str(), "line 1");
  std::filesystem::resize_file(path("source.txt"), 8);
  Lines rest;
  while (!files.atEndOfFile(sourceChannel)) rest.push_back(files.readLine(sourceChannel).str());
  Lines buffered = expectedLinesOf(content.substr(0, blockSize));
  buffered.erase(buffered.begin());
  EXPECT_EQ(rest, buffered) << "the first block, then the end";
  files.closeAll();

  writeFile("source.txt", "one\r\n");
  files.openForReading(sourceChannel, "SOURCE.TXT");
  EXPECT_EQ(files.readLine(sourceChannel).str(), "one");
  std::ofstream(path("source.txt"), std::ios::binary | std::ios::app) << "two\r\n";
  ASSERT_FALSE(files.atEndOfFile(sourceChannel));
  EXPECT_EQ(files.readLine(sourceChannel).str(), "two");
  EXPECT_TRUE(files.atEndOfFile(sourceChannel));
  files.closeAll();
}

// Every forbidden character, the control characters (zero included) and a colon anywhere but
// after the drive letter: error 64 on both openings, before the host sees the name.
TEST_F(HostileFiles, EveryForbiddenCharacterIsBadFileName) {
  std::string forbidden = "*?\"+,;<=>[]|";
  for (int c = 0; c < 32; ++c) forbidden += static_cast<char>(c);
  writeFile("ab.txt", "x\r\n");
  for (const char c : forbidden) {
    const std::string name = std::string("A") + c + "B.TXT";
    FileChannels files;
    EXPECT_EQ(raisedError([&] { files.openForReading(sourceChannel, Text(name)); }), 64)
        << "reading, byte " << int(static_cast<unsigned char>(c));
    EXPECT_EQ(raisedError([&] { files.openForWriting(destinationChannel, Text(name)); }), 64)
        << "writing, byte " << int(static_cast<unsigned char>(c));
  }
  FileChannels files;
  EXPECT_EQ(raisedError([&] { files.openForReading(sourceChannel, "AB:.TXT"); }), 64);
  EXPECT_EQ(raisedError([&] { files.openForWriting(destinationChannel, "C:AB:"); }), 64);
  EXPECT_EQ(std::filesystem::directory_iterator(dir_)->path().filename(), "ab.txt")
      << "a refused name made a file";
}

// Names at the host's limits: a component of 255 bytes is an ordinary name; one of 256, or
// a path past the host's longest, is refused by the host and reads as error 64.
TEST_F(HostileFiles, NamesPastTheHostLimitsAreBadFileName) {
  const std::string longest(255, 'n');
  FileChannels files;
  files.openForWriting(destinationChannel, Text(longest));
  files.writeLine(destinationChannel, "kept");
  files.closeAll();
  EXPECT_EQ(readAll(files, longest), Lines{"kept"});

  const std::string tooLong(256, 'n');
  EXPECT_EQ(raisedError([&] { files.openForReading(sourceChannel, Text(tooLong)); }), 64);
  EXPECT_EQ(raisedError([&] { files.openForWriting(destinationChannel, Text(tooLong)); }), 64);
  std::string deep;
  while (deep.size() <= 4096) deep += "d\\";
  EXPECT_EQ(raisedError([&] { files.openForReading(sourceChannel, Text(deep + "x")); }), 64);
}

}  // namespace
