// The host's printer sinks: a file appended to, a spooler command, and the ones that fail.

#include "devices/printer_sinks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "device_fixture.h"

namespace {
/// LPT1 set for one test.
struct PrinterVariable : ScopedVariable {
  // printerSinkFromEnvironment is called after this variable is made in each test, so the sink
  // follows the value set here; nullopt stands for no LPT1.
  explicit PrinterVariable(const std::optional<std::string>& value)
      : ScopedVariable("LPT1", value) {}
};

using PrinterSinks = DeviceFixture;

TEST_F(PrinterSinks, FileSinkAddsPaperAcrossClosings) {
  writeFile("paper.prn", "old\r\n");
  const PrinterVariable variable(path("paper.prn"));
  Printer printer(printerSinkFromEnvironment());
  printer.printLine("one");
  // The second line has to open the file again, and must add to it: a truncating open would lose
  // "old" and "one".
  printer.close();
  printer.printLine("two");
  printer.finishJob();
  EXPECT_EQ(readFile("paper.prn"), "old\r\none\r\ntwo\r\n");

  // Nothing exists under this name yet, so the opening has to make the file.
  const PrinterVariable fresh(path("new.prn"));
  Printer other(printerSinkFromEnvironment());
  other.printLine("made");
  other.close();
  EXPECT_EQ(readFile("new.prn"), "made\r\n");
}

TEST_F(PrinterSinks, SpoolerReceivesTheWholeRunAsOneJob) {
  // The script overwrites job.out but appends to jobs.log, so a second start would lose the first
  // text and log a second "job" line.
  writeFile("spool.sh",
            "#!/bin/sh\n"
            "echo \"job $*\" >> \"$(dirname \"$0\")/jobs.log\"\n"
            "cat > \"$(dirname \"$0\")/job.out\"\n"
            "echo end >> \"$(dirname \"$0\")/jobs.log\"\n");
  ASSERT_EQ(::chmod("spool.sh", 0755), 0);
  // The doubled space, the tab and the trailing space only separate words, so the script sees two
  // arguments and logs "-d desk".
  const PrinterVariable variable("|" + path("spool.sh") + "  -d\tdesk ");
  Printer printer(printerSinkFromEnvironment());
  printer.printText("Filespec:  ");
  printer.printLine("A.TXT");
  printer.close();  // between the survey and the pass
  printer.printLine("line");
  printer.close();
  printer.finishJob();  // waits for the spooler
  EXPECT_EQ(readFile("job.out"), "Filespec:  A.TXT\r\nline\r\n");
  EXPECT_EQ(readFile("jobs.log"), "job -d desk\nend\n");
}

TEST_F(PrinterSinks, SpoolerCommandRunsThroughTheShell) {
  // The quoted name with a space, the redirection and the && need a shell. "done" is written only
  // after cat has met the end of its input and succeeded.
  const PrinterVariable variable("|cat > '" + path("print out.txt") + "' && echo done > " +
                                 path("done"));
  Printer printer(printerSinkFromEnvironment());
  printer.printLine("one");
  printer.close();
  printer.printLine("two");
  printer.finishJob();
  EXPECT_EQ(readFile("print out.txt"), "one\r\ntwo\r\n");
  EXPECT_EQ(readFile("done"), "done\n");
}

TEST_F(PrinterSinks, SinksThatCannotBeOpenedOrWrittenOrFailAtTheEndOfTheJob) {
  const std::optional<std::string> unavailable[] = {
      path("no/such/dir/lp"),  // a device or file that cannot be opened
      "|" + path("no-such-spooler"),
      "|",
      "| \t",
      "|" + path(""),  // a directory is no program
      "|cat > /dev/null; exit 3",
      "|cat > /dev/null; kill -KILL $$",
      "|exec cat > " + path("no/such/dir/out"),
  };
  for (const auto& value : unavailable) {
    const PrinterVariable variable(value);
    Printer printer(printerSinkFromEnvironment());
    // Some values fail at the opening, others only when the command's end is known, so printing
    // and finishJob share one check.
    EXPECT_EQ(raisedError([&] {
                printer.printLine("x");
                printer.finishJob();
              }),
              68)
        << *value;
  }
  struct stat info {};
  // Without LPT1 the sink falls back to the port, so this part runs only on hosts that lack it.
  if (::stat("/dev/lp0", &info) != 0) {
    const PrinterVariable unset(std::nullopt);
    Printer printer(printerSinkFromEnvironment());
    EXPECT_EQ(raisedError([&] { printer.printText("x"); }), 68) << "no printer port";
    EXPECT_NE(::stat("/dev/lp0", &info), 0) << "the missing port must not be made";
  }
}

TEST_F(PrinterSinks, SpoolerThatEndedIsUnavailableNotTheEnd) {
  const PrinterVariable variable(std::string("|true"));
  Printer printer(printerSinkFromEnvironment());
  int number = 0;
  // The pipe may take some lines before the command has ended, so printing goes on until the first
  // error; 100000 lines of 35 bytes are far more than a pipe holds by default.
  for (int line = 0; line < 100000 && number == 0; ++line) {
    number = raisedError([&] { printer.printLine("a line for a spooler that is gone"); });
  }
  EXPECT_EQ(number, 68);
}

TEST_F(PrinterSinks, FullDeviceIsAFailedWrite) {
  // This device opens normally and refuses each write for lack of space, so the error has to come
  // from printLine itself.
  const PrinterVariable variable(std::string("/dev/full"));
  Printer printer(printerSinkFromEnvironment());
  EXPECT_EQ(raisedError([&] { printer.printLine("x"); }), 68);
}
}  // namespace
