/*
 * Drives FailureTrap::handle against real files, a recording printer and a test console, and
 * checks both the error it returns and what it leaves behind. An armed trap closes the devices,
 * shows its banner and gives back the caught error; if the closing itself fails, that new error
 * comes back instead and no banner appears. Either way the trap is used up, and an unarmed trap
 * passes the error through. The tests share a screen left half-way along a row, so that the
 * banner's starting place can be checked.
 */
#include "failure/failure_trap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "../devices/device_fixture.h"
#include "../support/full_device_turn.h"
#include "../support/test_console.h"
#include "devices/devices.h"

namespace {

// A printer that keeps what it was sent and whether it is open.
class RecordingSink : public PrinterSink {
 public:
  // Kept outside the sink because the Printer takes ownership of the sink, while the test still
  // has to read the record.
  struct Record {
    std::string bytes;
    bool open = false;
  };
  explicit RecordingSink(Record& record) : record_(record) {}
  void open() override { record_.open = true; }
  void send(std::uint8_t byte) override { record_.bytes.push_back(static_cast<char>(byte)); }
  void close() override { record_.open = false; }

 private:
  Record& record_;
};

class FailureTrapTest : public DeviceFixture {
 protected:
  // Declared before devices, whose sink refers to it: members are destroyed in reverse order, so
  // the record outlives the sink.
  RecordingSink::Record printed;
  Devices devices{{}, Printer(std::make_unique<RecordingSink>(printed))};
  TestConsole screen;
  FailureTrap trap;

  /// The processing screen up to a report that stops half-way along its row.
  void showProcessing() {
    screen.console.setColour(colours::lightMagenta);
    screen.console.writeText("Files OPEN");
    screen.console.endLine();
    screen.console.setColour(colours::lightGrey);
    screen.console.writeText("Line 1 ");
  }
  int colourAt(int row, int column) const {
    return screen.console.screen().cell(Row(row), Column(column)).colour;
  }
};

TEST_F(FailureTrapTest, ClosesAllFilesShowsTheBannerAndGivesBackTheCaughtError) {
  writeFile("memo.txt", "source line\r\n");
  devices.files.openForReading(sourceChannel, "MEMO.TXT");
  devices.files.openForWriting(destinationChannel, "MEMO.KVP");
  devices.files.writeLine(destinationChannel, "written before the error");
  devices.printer.printText("Filespec:  C:\\MEMO.TXT");
  showProcessing();
  // Without this call handle would return the error with no banner, as the last test shows.
  trap.armTrap();

  const RunError caught =
      trap.handle(RunError(errors::deviceIoError, ProgramStep{610}), screen.console, devices);

  EXPECT_EQ(caught.number(), errors::deviceIoError);
  EXPECT_EQ(caught.line(), ProgramStep{610}) << "the line of the failing step, not of the trap";
  EXPECT_FALSE(trap.armed());
  // The banner starts where the cursor stood, in yellow, and ordinary text follows it.
  const std::vector<std::string> expected = {"Files OPEN", "Line 1 ***** ERROR detected ****",
                                             "Files closed"};
  EXPECT_EQ(screen.rows(), expected);
  EXPECT_EQ(colourAt(2, 7), 7);
  EXPECT_EQ(colourAt(2, 8), 14);
  EXPECT_EQ(colourAt(2, 32), 14);
  EXPECT_EQ(colourAt(3, 1), 14);
  EXPECT_EQ(colourAt(3, 12), 14);
  EXPECT_EQ(screen.console.screen().colour(), colours::lightGrey);
  EXPECT_EQ(screen.console.screen().row(), Row(4));
  EXPECT_EQ(screen.console.screen().column(), Column(1));
  // The destination holds what was written, and every channel and the printer are free.
  EXPECT_EQ(readFile("memo.kvp"), "written before the error\r\n");
  EXPECT_FALSE(printed.open);
  EXPECT_EQ(printed.bytes, "Filespec:  C:\\MEMO.TXT");
  // Opening both channels again checks that the trap really released them.
  devices.files.openForReading(sourceChannel, "MEMO.TXT");
  devices.files.openForWriting(destinationChannel, "MEMO.KVP");
  devices.files.closeAll();
}

TEST_F(FailureTrapTest, AFailingCloseIsReportedAtTheTrapLineWithoutTheBanner) {
  const FullDeviceTurn turn;
  // Writes to /dev/full fail with "no space left". The line written below raises no error yet; the
  // failure comes out only when the trap closes the file.
  ASSERT_EQ(::symlink("/dev/full", "memo.kvp"), 0);
  devices.files.openForWriting(destinationChannel, "MEMO.KVP");
  devices.files.writeLine(destinationChannel, "lost on a full disk");
  showProcessing();
  trap.armTrap();

  const RunError reported =
      trap.handle(RunError(errors::illegalFunctionCall, ProgramStep{600}), screen.console, devices);

  // The error of the failed close replaces the one handed in, number and line both: 600 becomes
  // 670, the trap's own line.
  EXPECT_EQ(reported.number(), errors::diskFull);
  EXPECT_EQ(reported.line(), ProgramStep{670});
  const std::vector<std::string> expected = {"Files OPEN", "Line 1"};
  EXPECT_EQ(screen.rows(), expected);
  EXPECT_EQ(screen.console.screen().column(), Column(8));

  // The trap is spent: a later error is given back as it is, and nothing more is shown.
  const RunError later =
      trap.handle(RunError(errors::deviceIoError, ProgramStep{640}), screen.console, devices);
  EXPECT_EQ(later.number(), errors::deviceIoError);
  EXPECT_EQ(later.line(), ProgramStep{640});
  EXPECT_EQ(screen.rows(), expected);
}

TEST_F(FailureTrapTest, AnErrorOutsideTheArmedSpanIsNotTrapped) {
  devices.files.openForWriting(destinationChannel, "MEMO.KVP");
  showProcessing();
  // The trap was never armed here, so number and line come back unchanged and the screen keeps its
  // two rows.
  const RunError reported =
      trap.handle(RunError(errors::overflow, ProgramStep{60}), screen.console, devices);
  EXPECT_EQ(reported.number(), errors::overflow);
  EXPECT_EQ(reported.line(), ProgramStep{60});
  const std::vector<std::string> expected = {"Files OPEN", "Line 1"};
  EXPECT_EQ(screen.rows(), expected);
  devices.files.closeAll();
}

}  // namespace
