// Writing destination files: contents, the pending cut, the full disk and the checks that
// keep the destination from ever being the open source.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "../support/full_device_turn.h"
#include "device_fixture.h"
#include "devices/block_size.h"
#include "devices/destination_rule.h"
#include "devices/file_channels.h"

namespace {
using ChannelWriting = DeviceFixture;

// The new contents come to 1020 bytes against 5000 old ones, so a destination overwritten without
// being cut would show a tail of o's.
TEST_F(ChannelWriting, LinesAreWrittenByteForByteAndReplaceALongerFile) {
  writeFile("memo.kvp", std::string(5000, 'o'));
  const std::string longLine(1000, 'L');
  FileChannels files;
  files.openForWriting(destinationChannel, "MEMO.KVP");
  files.writeLine(destinationChannel, "first");
  files.writeLine(destinationChannel, "");
  // The length 7 is given because the NUL in the middle would end a plain literal there.
  // Control-Z, CR and LF are data here too: the line gains only its own line end and makes 9 bytes
  // in the file.
  files.writeLine(destinationChannel, std::string_view("x\x1a\0y\r\nz", 7));
  files.writeLine(destinationChannel, longLine);
  files.closeAll();
  EXPECT_EQ(readFile("memo.kvp"),
            "first\r\n\r\n" + std::string("x\x1a\0y\r\nz\r\n", 9) + longLine + "\r\n");
}

// When the cut happens is told by reading the file through a second path while the channel is
// still open, so each readFile before closeAll shows what has reached the host and not what was
// buffered.
TEST_F(ChannelWriting, OldContentsStayUntilTheFirstWriteOut) {
  writeFile("memo.kvp", "old contents");
  FileChannels files;
  files.openForWriting(destinationChannel, "MEMO.KVP");
  EXPECT_EQ(readFile("memo.kvp"), "old contents") << "opening must cut nothing";
  files.writeLine(destinationChannel, "new");
  EXPECT_EQ(readFile("memo.kvp"), "old contents") << "less than a block is still buffered";
  files.closeAll();
  EXPECT_EQ(readFile("memo.kvp"), "new\r\n");

  // Opened and closed without a line: the close performs the cut.
  files.openForWriting(destinationChannel, "MEMO.KVP");
  files.closeAll();
  EXPECT_EQ(readFile("memo.kvp"), "");

  // A full block is written out at once, after the cut: two lines that fill it exactly.
  writeFile("memo.kvp", std::string(2000, 'o'));
  files.openForWriting(destinationChannel, "MEMO.KVP");
  // Two bytes are left for the line end, so each line takes blockSize / 2 in the buffer and the
  // second fills it to the last byte. The file is then read before closeAll, so only the full
  // block can have caused the write.
  const std::string halfBlock(blockSize / 2 - 2, 'n');
  files.writeLine(destinationChannel, halfBlock);
  EXPECT_EQ(readFile("memo.kvp"), std::string(2000, 'o')) << "half a block is still buffered";
  files.writeLine(destinationChannel, halfBlock);
  EXPECT_EQ(readFile("memo.kvp"), halfBlock + "\r\n" + halfBlock + "\r\n");
  files.closeAll();
}

// Both runs are objects in one process, so the exclusion has to hold between two open channels and
// not merely between processes.
TEST_F(ChannelWriting, ADestinationAnotherRunWritesIsRefusedUntilItIsClosed) {
  writeFile("memo.kvp", "the other run's lines");
  FileChannels writing;  // the other run
  writing.openForWriting(destinationChannel, "MEMO.KVP");
  FileChannels second;
  EXPECT_EQ(raisedError([&] { second.openForWriting(destinationChannel, "MEMO.KVP"); }), 70);
  EXPECT_EQ(readFile("memo.kvp"), "the other run's lines") << "the refusal changed the file";
  writing.closeAll();
  // The same object that was refused opens the file now, so the refusal must not have left its
  // channel taken.
  second.openForWriting(destinationChannel, "MEMO.KVP");
  second.writeLine(destinationChannel, "mine");
  second.closeAll();
  EXPECT_EQ(readFile("memo.kvp"), "mine\r\n");
}

TEST_F(ChannelWriting, NewFileIsCreatedInLowerCase) {
  FileChannels files;
  files.openForWriting(destinationChannel, "NEW.KVP");
  files.writeLine(destinationChannel, "x");
  files.closeAll();
  EXPECT_EQ(readFile("new.kvp"), "x\r\n");
}

// /dev/full opens like a file and fails each write for lack of space, so an error shows exactly
// when the buffer is written out.
TEST_F(ChannelWriting, DiskFullClosesAndFreesTheChannel) {
  const FullDeviceTurn turn;
  ASSERT_EQ(::symlink("/dev/full", "full.kvp"), 0);
  FileChannels files;
  files.openForWriting(destinationChannel, "FULL.KVP");
  files.writeLine(destinationChannel, "fits in the buffer");
  const Text longest(std::string(Text::maxLength, 'x'));
  // The buffer holds 20 bytes from the line before. This longest line must still fit, and only its
  // repeat may reach the block size; the test rests on that relation between Text::maxLength and
  // blockSize.
  files.writeLine(destinationChannel, longest.view());
  EXPECT_EQ(raisedError([&] { files.writeLine(destinationChannel, longest.view()); }), 61)
      << "the block fills and is written out";
  EXPECT_EQ(raisedError([&] { files.writeLine(destinationChannel, "x"); }), 52) << "freed";
  // Nothing is raised, so the block that failed was dropped with the channel and is not tried
  // again at the close.
  EXPECT_EQ(raisedError([&] { files.closeAll(); }), 0);

  // The last block, written out at the close.
  files.openForWriting(destinationChannel, "FULL.KVP");
  files.writeLine(destinationChannel, "short");
  EXPECT_EQ(raisedError([&] { files.closeAll(); }), 61);
  EXPECT_EQ(raisedError([&] { files.closeAll(); }), 0) << "the channel was freed";
}

// A file that cannot grow any more is disk full, and keeps the whole lines that reached it:
// the part of a line the last write-out left is cut away.
TEST_F(ChannelWriting, FileSizeLimitIsDiskFullAndLeavesWholeLines) {
  // A limit that falls inside a line is rounded down to a line end: 1024 with lines of 200 keeps 5
  // lines, 1000 bytes. In the blockSize + 100 row the line cut short began in the first block, so
  // the cut must reach back into a block already written. The sizes 65000 and 68000 fit only a
  // blockSize from 65500 to 65899 and must change with it.
  const struct {
    const char* name;
    rlim_t limit;
    std::size_t lineBytes;  ///< with the line end
    std::size_t lines;
    std::size_t kept;  ///< bytes left in the file
  } cases[] = {
      {"in the last block, at the close", 1024, 200, 10, 1000},
      {"in a full block", 1024, 200, 400, 1000},
      {"the second block, none of its lines whole", blockSize + 100, 1000, 100, 65000},
      {"the second block, some of its lines whole", blockSize + 2500, 1000, 100, 68000},
      {"in the first line", 100, 200, 400, 0},
      {"at a line end", 1000, 200, 10, 1000},
  };
  for (const auto& c : cases) {
    // The limit binds the whole process and an ordinary user cannot raise a lowered hard limit
    // again, so it is set in a child. The file is read back by the parent, which has no such
    // limit.
    const int number = raisedErrorInChild([&] {
      // By default this signal ends the process at the first write past the limit; ignored, it
      // lets the write fail with an error that the channel can report.
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{c.limit, c.limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      FileChannels files;
      files.openForWriting(destinationChannel, "BIG.KVP");
      for (std::size_t i = 0; i < c.lines; ++i) {
        // Three bytes are taken off lineBytes for the line feed added here and the CR LF that
        // writeLine adds.
        files.writeLine(destinationChannel, std::string(c.lineBytes - 3, 'b') + "\n");
      }
      files.closeAll();
    });
    EXPECT_EQ(number, 61) << c.name;
    const std::string kept = readFile("big.kvp");
    EXPECT_EQ(kept.size(), c.kept) << c.name;
    std::string line(c.lineBytes - 3, 'b');
    line += "\n\r\n";  // a line feed inside the line is no line end of the file
    EXPECT_TRUE(kept.empty() || kept.substr(kept.size() - line.size()) == line) << c.name;
  }
}

// Under no-clobber only a new file may be the destination, and no destination may be one that
// an earlier run wrote, under any name: the refused file is left as it was.
TEST_F(ChannelWriting, TheDestinationRuleRefusesAFileThatExistsOrWasWritten) {
  // The two names lead to one file, so the rows using HARD.KVP pass only if the rule goes by the
  // file and not by its name.
  writeFile("old.kvp", "old\r\n");
  ASSERT_EQ(::link("old.kvp", "hard.kvp"), 0);
  const struct {
    const char* name;
    bool noClobber;
    const char* written;  ///< written by an earlier run, or nullptr
    const char* opened;
    int error;
  } cases[] = {
      {"no-clobber, an existing file", true, nullptr, "OLD.KVP", 58},
      {"no-clobber, a link to one", true, nullptr, "HARD.KVP", 58},
      {"no-clobber, a new file", true, nullptr, "NEW.KVP", 0},
      {"written by an earlier run", false, "NEW.KVP", "new.kvp", 58},
      {"written earlier under another name", false, "OLD.KVP", "HARD.KVP", 58},
      {"an existing file nobody wrote", false, nullptr, "OLD.KVP", 0},
  };
  for (const auto& c : cases) {
    ::unlink("new.kvp");
    writeFile("old.kvp", "old\r\n");
    // A fresh rule for each row keeps one row's written files from refusing the next. Within a row
    // the same rule serves both runs, and it alone carries the memory, as the earlier channels are
    // gone before the second open.
    DestinationRule rule(c.noClobber);
    if (c.written != nullptr) {
      FileChannels earlier;
      earlier.followDestinationRule(rule);
      earlier.openForWriting(destinationChannel, c.written);
      earlier.writeLine(destinationChannel, "earlier");
      earlier.closeAll();
    }
    const std::string hostPath = mapOperatorName(c.opened).path;
    // Read after the earlier run, so for a file that run wrote this holds its line and not the old
    // contents. It is compared only after a refusal, since an accepted open followed by a close
    // cuts the file.
    const std::string before = readFile(hostPath);
    FileChannels files;
    files.followDestinationRule(rule);
    EXPECT_EQ(raisedError([&] { files.openForWriting(destinationChannel, c.opened); }), c.error)
        << c.name;
    files.closeAll();
    if (c.error != 0) {
      EXPECT_EQ(readFile(hostPath), before) << c.name;
    }
  }
}

TEST_F(ChannelWriting, NoHandleLeftIsTooManyFiles) {
#ifdef __SANITIZE_ADDRESS__
  // The sanitizer runtime needs descriptors of its own to check the child's run.
  GTEST_SKIP() << "not with AddressSanitizer";
#endif
  const int number = raisedErrorInChild([] {
    // A new descriptor takes the lowest free number, which must be below the limit. With 0, 1 and
    // 2 open, lowestFree is 3 and so is the limit: the next open fails while the open ones go on
    // working. Counting copes with descriptors the child inherits.
    int lowestFree = 0;
    while (::fcntl(lowestFree, F_GETFD) != -1) ++lowestFree;
    const rlimit limit{static_cast<rlim_t>(lowestFree), static_cast<rlim_t>(lowestFree)};
    ::setrlimit(RLIMIT_NOFILE, &limit);
    FileChannels files;
    files.openForWriting(destinationChannel, "MORE.KVP");
  });
  EXPECT_EQ(number, 67);
}

TEST_F(ChannelWriting, DestinationThatIsTheOpenSourceIsAlreadyOpen) {
  writeFile("Memo.Txt", "source line\r\n");
  ASSERT_EQ(::symlink("Memo.Txt", "link.kvp"), 0);
  ASSERT_EQ(::link("Memo.Txt", "hard.kvp"), 0);
  // The directory must exist for the spelling that goes through SUB and back up to be resolved by
  // the host.
  ASSERT_EQ(::mkdir("sub", 0755), 0);
  // Spellings differing in case or path could be matched by name, but the symbolic and hard links
  // can be recognised only by the file they lead to.
  const char* spellings[] = {"MEMO.TXT",          "memo.txt", "Memo.Txt", ".\\MEMO.TXT",
                             "SUB\\..\\MEMO.TXT", "LINK.KVP", "HARD.KVP"};
  FileChannels files;
  files.openForReading(sourceChannel, "MEMO.TXT");
  for (const char* spelling : spellings) {
    EXPECT_EQ(raisedError([&] { files.openForWriting(destinationChannel, spelling); }), 55)
        << spelling;
  }
  // The source is read only after all the refusals, which shows that they neither closed it nor
  // moved its position.
  EXPECT_EQ(files.readLine(sourceChannel).str(), "source line");
  files.closeAll();
  EXPECT_EQ(readFile("Memo.Txt"), "source line\r\n");
  EXPECT_FALSE(std::filesystem::exists("memo.txt"));
}

// The name is borrowed, not copied, so a string built at run time, such as tooLong, must outlive
// the table that points to it.
struct FaultCase {
  const char* name;
  bool writing;
  int error;
};

void openAs(FileChannels& files, const FaultCase& c) {
  if (c.writing) {
    files.openForWriting(destinationChannel, c.name);
  } else {
    files.openForReading(sourceChannel, c.name);
  }
}

::testing::Message describe(const FaultCase& c) {
  return ::testing::Message() << '"' << c.name << '"'
                              << (c.writing ? " for writing" : " for reading");
}

TEST_F(ChannelWriting, OpeningFaults) {
  ASSERT_EQ(::mkdir("docs", 0755), 0);
  writeFile("plain.txt", "x");
  const std::string tooLong(300, 'N');
  // A missing file in an existing directory gives 53, while a missing directory, or a plain file
  // used as one, gives 76. A directory named as the file itself gives 75, an empty name 52. A name
  // with a forbidden character or of 300 letters gives 64 even for reading, rather than 53.
  const FaultCase cases[] = {
      {"MISSING.TXT", false, 53},
      {"NODIR\\MISSING.TXT", false, 76},
      {"NODIR\\NEW.KVP", true, 76},
      {"DOCS", false, 75},
      {"DOCS", true, 75},
      {"DOCS\\", false, 75},
      {"PLAIN.TXT\\X.TXT", false, 76},
      {"PLAIN.TXT\\X.KVP", true, 76},
      {"", false, 52},
      {"", true, 52},
      {"*.TXT", false, 64},
      {"A?.TXT", true, 64},
      {"A\"B.TXT", false, 64},
      {"A+B.TXT", false, 64},
      {"A,B.TXT", false, 64},
      {"A;B.TXT", false, 64},
      {"A<B.TXT", false, 64},
      {"A=B.TXT", false, 64},
      {"A>B.TXT", true, 64},
      {"A[B].TXT", false, 64},
      {"A|B.TXT", false, 64},
      {"AB:C.TXT", false, 64},
      {"1:X.TXT", false, 64},
      {"A\tB.TXT", false, 64},
      {"C::X.TXT", false, 64},
      {tooLong.c_str(), false, 64},
  };
  // One object serves all rows, so each refused open must leave its channel free for the next.
  FileChannels files;
  for (const FaultCase& c : cases) {
    EXPECT_EQ(raisedError([&] { openAs(files, c); }), c.error) << describe(c);
  }
  files.closeAll();
  EXPECT_FALSE(std::filesystem::exists("nodir"));
}

// Passed as the child's exit status, so it must fit in a byte and differ from the error numbers
// the cases expect.
constexpr int couldNotDropPrivileges = 200;

/// Becomes an ordinary user when running as root, so that permission bits are obeyed.
void beOrdinaryUser() {
  if (::geteuid() != 0) return;
  // The order matters: once setuid has given up root, the process may no longer change its groups.
  // A group left over from root could grant access the test expects to be refused.
  if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) {
    ::_exit(couldNotDropPrivileges);
  }
}

TEST_F(ChannelWriting, RefusedAccess) {
  // After the child changes its user it may no longer own the test directory, so others need
  // search permission to reach the files in it.
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  writeFile("ro.kvp", "kept");
  writeFile("secret.txt", "hidden");
  ASSERT_EQ(::chmod("ro.kvp", 0444), 0);
  ASSERT_EQ(::chmod("secret.txt", 0), 0);
  ASSERT_EQ(::mkdir("rodir", 0555), 0);
  // The directory stays open to its owner until x.txt is in it. With mode 0 the name cannot even
  // be looked up, and the expected error is 75, not that of a missing file.
  ASSERT_EQ(::mkdir("locked", 0700), 0);
  writeFile("locked/x.txt", "x");
  ASSERT_EQ(::chmod("locked", 0), 0);
  const FaultCase cases[] = {
      {"RO.KVP", true, 75},
      {"SECRET.TXT", false, 75},
      {"RODIR\\NEW.KVP", true, 75},
      {"LOCKED\\X.TXT", false, 75},
  };
  for (const FaultCase& c : cases) {
    // Giving up root cannot be undone, so each case does it in its own child and the parent keeps
    // the rights to read and restore the files.
    const int number = raisedErrorInChild([&] {
      beOrdinaryUser();
      FileChannels files;
      openAs(files, c);
    });
    if (number == couldNotDropPrivileges) GTEST_SKIP() << "cannot become an ordinary user";
    EXPECT_EQ(number, c.error) << describe(c);
  }
  ::chmod("locked", 0700);
  EXPECT_EQ(readFile("ro.kvp"), "kept");
  EXPECT_FALSE(std::filesystem::exists("rodir/new.kvp"));
}
}  // namespace
